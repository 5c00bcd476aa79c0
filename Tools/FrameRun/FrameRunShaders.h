#pragma once
// frame-run --data DIR --list-shaders: the shaders of a data folder (its default resources first,
// then resources.assets) loaded on the current device, each listed with its platform, sub-shaders,
// passes, variants and the GPU programs the device made, and whether a pass draws with the error
// shader. Main thread; needs the device current.

#include <cstdint>
#include <string>
#include <vector>

class Object;
struct RuntimeTypeRecord;

// Prints the listing to standard output; false (with the reason on standard error) when the data
// folder or its shaders cannot be read.
bool ListShadersOfDataFolder(const std::string& dataFolder);

// The engine as the data-folder runs need it: runtime statics, object tables, the texture, shader and
// material classes and the persistent manager. False (printed) when the classes cannot be registered.
bool StartDataFolderEngine();
// Destroys every object and takes down what StartDataFolderEngine brought up; nothing when it is
// not up.
void StopDataFolderEngine();
// Path IDs of the file's objects of a class, in table order (none when the file cannot be read).
std::vector<int64_t> DataFolderPathIDs(const std::string& path, const RuntimeTypeRecord* type);
Object* LoadDataFolderObject(const std::string& path, int64_t pathID);
// The first object of the class whose name is `name`, loaded; null when the file has none.
Object* FindDataFolderObject(const std::string& path, const RuntimeTypeRecord* type, const std::string& name);
// Loads the shaders of the folder's default resources, the error shader (path ID 17) made the error
// shader first; their path IDs (none, printed, when the file holds none).
std::vector<int64_t> LoadDefaultResourceShaders(const std::string& dataFolder);

// Whether the data folder is there; when it is not, says so on stderr ("the data folder '...' is
// missing").
bool DataFolderPresent(const std::string& dataFolder);
