# The two commands of the README: `make run` and `make test`. Each installs what is missing first.
JOBS      ?= $(shell nproc)
ASAN_DIR  := build/asan
REL_DIR   := build/release
REL_TESTS_DIR := build/release-tests
TSAN_DIR  := build/tsan
FUZZ_DIR  := build/fuzz
FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= $(shell echo $$(( ($(JOBS) + 1) / 2 )))
CMAKE_GEN := -G Ninja
, := ,

.PHONY: deps release-config run tools clip-sample tour game frame frame-text text test-build test test-release test-release-ci build-cost bench tsan fuzz format clean

deps:
	@bash tools/install-deps.sh

# A build folder is configured only when it has no build.ninja yet: after that ninja runs cmake
# again itself when a CMakeLists.txt or cmake file changes, or when a globbed source folder gains or
# loses a file (new benchmark and fuzz sources included), so a build with nothing to do costs no
# configure. `make clean` (or removing the folder) configures anew.
configure = @if [ ! -f $(1)/build.ninja ]; then echo "cmake -S . -B $(1) $(CMAKE_GEN) $(2)"; \
    cmake -S . -B $(1) $(CMAKE_GEN) $(2); fi

release-config:
	$(call configure,$(REL_DIR),-DCMAKE_BUILD_TYPE=Release)

# The player and the tools land in $(REL_DIR)/Player and $(REL_DIR)/Tools. The data builder writes
# Data/ beside the player from the sample description; ARCHIVE=stored|lz4|lzma packs its serialized
# files into data.durez3d (ARCHIVE=none, the default, leaves them loose); the console's string table
# goes into resources.assets as a text asset. The player then loads that
# folder's first scene, prints it and runs 300 frames in batch mode, in which the scene's sample
# script logs its callbacks, its laps and the position it moves its object to, and the clock sample
# logs the callbacks of its playable graph (played from its Start, destroyed at frame 240). The
# frames are counted from the first scene's activation (--wait-for-first-scene). The atlas sample
# (ATLAS_SAMPLE, built beside it) then shows late atlas binding: its tight sprite waits for an atlas,
# the engine asks for it and the sample script answers, and the log shows the sprite bound.
ARCHIVE   ?= none
DATA_SAMPLE := Tools/PlayerDataBuilder/samples/first-scene.json
ATLAS_SAMPLE := Tools/PlayerDataBuilder/samples/atlas-scene.json

run: deps release-config
	cmake --build $(REL_DIR) --target vantorel player-data-builder serialized-file-dump -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder --archive $(ARCHIVE) \
	    --text-asset console/strings=Game/Console/ConsoleStrings.csv $(DATA_SAMPLE) $(REL_DIR)/Player
	ls -l $(REL_DIR)/Player/Data
	$(REL_DIR)/Player/vantorel -batchmode --frames 300 --dump-scene --wait-for-first-scene
	$(REL_DIR)/Tools/player-data-builder $(ATLAS_SAMPLE) $(REL_DIR)/AtlasSample
	$(REL_DIR)/Player/vantorel --data-dir $(REL_DIR)/AtlasSample/Data -batchmode --frames 60 --wait-for-first-scene

tools: deps release-config
	cmake --build $(REL_DIR) --target serialized-file-dump frame-run clip-run -j $(JOBS)
	@echo "built $(REL_DIR)/Tools/serialized-file-dump, $(REL_DIR)/Tools/frame-run and $(REL_DIR)/Tools/clip-run"

# The animation sample (Tools/Animation) written by the data builder, then every clip's compiled
# constant sampled by clip-run and compared with its own evaluation of the described keys: one line
# per clip and the count checked; then two clips mixed, and the "Cube" controller played on its
# trigger, one line per state change (Tools/ClipRun/README.md).
ANIMATION_SAMPLE := Tools/Animation/animation.json
clip-sample: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder clip-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(ANIMATION_SAMPLE) $(REL_DIR)/AnimationData
	$(REL_DIR)/Tools/clip-run --data $(REL_DIR)/AnimationData/Data --check $(ANIMATION_SAMPLE)
	$(REL_DIR)/Tools/clip-run --data $(REL_DIR)/AnimationData/Data --mix Rise1:0.25,Rise3:0.75 --times 0.5,1
	$(REL_DIR)/Tools/clip-run --data $(REL_DIR)/AnimationData/Data --controller Cube --frames 120 --trigger Go@30

# The level pack (Tools/Levels) written by the data builder, then its tour level played headless by
# level-run from its play script: one line per action and a state hash per frame. WORKERS sets the
# job system's workers (the output is the same at every count).
WORKERS   ?= 1
LEVEL_PACK := Tools/Levels/pack.json

tour: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder level-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(LEVEL_PACK) $(REL_DIR)/LevelPack
	$(REL_DIR)/Tools/level-run --workers $(WORKERS) $(REL_DIR)/LevelPack/Data levels/tour Tools/Levels/plays/tour.play

# The particle sample (Tools/Particles) written by the data builder, then played headless by
# particle-run for 600 frames with WORKERS workers: its scene, frame and end lines are compared with
# Tools/Particles/sample.run (any difference fails). `make particles-golden` writes that file anew
# from this run (after a change of the particle system that is meant to change the output).
PARTICLE_SAMPLE := Tools/Particles/sample.json
PARTICLE_GOLDEN := Tools/Particles/sample.run
.PHONY: particles particles-golden
particles: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder particle-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(PARTICLE_SAMPLE) $(REL_DIR)/Particles
	$(REL_DIR)/Tools/particle-run --workers $(WORKERS) $(REL_DIR)/Particles/Data > $(REL_DIR)/particles.run
	cat $(REL_DIR)/particles.run
	diff -u $(PARTICLE_GOLDEN) $(REL_DIR)/particles.run && echo "particle-run matches $(PARTICLE_GOLDEN)"

particles-golden: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder particle-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(PARTICLE_SAMPLE) $(REL_DIR)/Particles
	$(REL_DIR)/Tools/particle-run --workers $(WORKERS) $(REL_DIR)/Particles/Data > $(PARTICLE_GOLDEN)
	@echo "wrote $(PARTICLE_GOLDEN)"

# The XR sample (Tools/XR/plugin.json: the sample plug-in's manifest, a camera, a material) written
# by the data builder, then driven headless by xr-run for 120 frames with WORKERS workers: its
# descriptor, event, frame and stop lines are compared with Tools/XR/plugin.run (any difference
# fails). `make xr-plugin-golden` writes that file anew from this run (after a change of the XR
# subsystems or the sample plug-in that is meant to change the output).
XR_SAMPLE := Tools/XR/plugin.json
XR_GOLDEN := Tools/XR/plugin.run
.PHONY: xr-plugin xr-plugin-golden
xr-plugin: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder xr-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(XR_SAMPLE) $(REL_DIR)/XRPlugin
	$(REL_DIR)/Tools/xr-run --workers $(WORKERS) --frames 120 $(REL_DIR)/XRPlugin/Data > $(REL_DIR)/xr-plugin.run
	diff -u $(XR_GOLDEN) $(REL_DIR)/xr-plugin.run && echo "xr-run matches $(XR_GOLDEN)"

xr-plugin-golden: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder xr-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(XR_SAMPLE) $(REL_DIR)/XRPlugin
	$(REL_DIR)/Tools/xr-run --workers $(WORKERS) --frames 120 $(REL_DIR)/XRPlugin/Data > $(XR_GOLDEN)
	@echo "wrote $(XR_GOLDEN)"

# The services sample (Tools/Services/run-sample.sh): web-serve serves Tools/Services/www, the
# player plays Tools/Services/services.json (the simulated headset and Samples.WebXRProbe: a PNG
# through two redirects into a quad's texture, JSON settings echoed back and compared, the texture
# uploaded as PNG, then the scene "Ready") playing Tools/Services/services.input at WORKERS=1 and 8
# on OpenGL ES 3.0 (GLES given on the command line holds); its log must equal
# Tools/Services/services.run and its eyes and mirror snapshots, ahead and with the head turned,
# Tools/Services/golden/*.png; xr-run on the same data folder (the sample XR plug-in's manifest)
# must print Tools/Services/xr.run. `make services-sample-golden` writes them anew (after a change
# meant to change them).
SERVICES_GLES := $(if $(filter command line environment,$(origin GLES)),$(GLES),3.0)
SERVICES_TOOLS = $(REL_DIR)/Tools/web-serve $(REL_DIR)/Tools/player-data-builder $(REL_DIR)/Player/vantorel \
    $(REL_DIR)/Tools/frame-run $(REL_DIR)/Tools/xr-run $(REL_DIR)/libXRSamplePlugin.so
.PHONY: services-sample services-sample-golden
services-sample: deps release-config
	cmake --build $(REL_DIR) --target web-serve player-data-builder vantorel frame-run xr-run XRSamplePlugin -j $(JOBS)
	Tools/Services/run-sample.sh $(SERVICES_TOOLS) $(REL_DIR)/ServicesSample-1 1 $(SERVICES_GLES)
	Tools/Services/run-sample.sh $(SERVICES_TOOLS) $(REL_DIR)/ServicesSample-8 8 $(SERVICES_GLES)
	@echo "services-sample matches its run, frames and xr-run"

services-sample-golden: deps release-config
	cmake --build $(REL_DIR) --target web-serve player-data-builder vantorel frame-run xr-run XRSamplePlugin -j $(JOBS)
	Tools/Services/run-sample.sh $(SERVICES_TOOLS) $(REL_DIR)/ServicesSample-1 1 $(SERVICES_GLES) --write-golden

# The analytics sample (Tools/Analytics/sample.json) written by the data builder, then played twice
# by analytics-run on one fresh user data folder with WORKERS workers, the remote configuration
# Tools/Analytics/config.json served from a loopback server and the custom events of
# Tools/Analytics/custom-events.txt: the events the server receives are compared with
# Tools/Analytics/first-run.events and second-run.events (any difference fails). `make
# analytics-golden` writes both files anew from these runs (after a change meant to change them).
ANALYTICS_SAMPLE := Tools/Analytics/sample.json
ANALYTICS_RUNS = cmake -DANALYTICS_RUN=$(REL_DIR)/Tools/analytics-run -DDATA=$(REL_DIR)/Analytics/Data \
	-DWORKERS=$(WORKERS) -DSOURCE=$(CURDIR)/Tools/Analytics -DWORK=$(CURDIR)/$(REL_DIR)/AnalyticsRun
.PHONY: analytics analytics-golden
analytics: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder analytics-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(ANALYTICS_SAMPLE) $(REL_DIR)/Analytics
	$(ANALYTICS_RUNS) -P Tools/AnalyticsRun/CompareRuns.cmake && echo "analytics-run matches Tools/Analytics/*-run.events"

analytics-golden: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder analytics-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(ANALYTICS_SAMPLE) $(REL_DIR)/Analytics
	$(ANALYTICS_RUNS) -DWRITE=ON -P Tools/AnalyticsRun/CompareRuns.cmake && echo "wrote Tools/Analytics/*-run.events"

# The camera sample (Tools/Cameras) written by the data builder, then played headless by camera-run for
# 2,040 frames with WORKERS workers: its scene, frame, live-change and end lines are compared with
# Tools/Cameras/sample.run (any difference fails), then the run is repeated against the independent
# model (--model --no-frames), which fails beyond its limits. `make cameras-golden` writes that file
# anew from this run (after a change of the camera package that is meant to change the output).
CAMERA_SAMPLE := Tools/Cameras/sample.json
CAMERA_GOLDEN := Tools/Cameras/sample.run
.PHONY: cameras cameras-golden
cameras: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder camera-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(CAMERA_SAMPLE) $(REL_DIR)/Cameras
	$(REL_DIR)/Tools/camera-run --workers $(WORKERS) $(REL_DIR)/Cameras/Data > $(REL_DIR)/cameras.run
	diff -u $(CAMERA_GOLDEN) $(REL_DIR)/cameras.run && echo "camera-run matches $(CAMERA_GOLDEN)"
	$(REL_DIR)/Tools/camera-run --workers $(WORKERS) --model --no-frames $(REL_DIR)/Cameras/Data

cameras-golden: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder camera-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(CAMERA_SAMPLE) $(REL_DIR)/Cameras
	$(REL_DIR)/Tools/camera-run --workers $(WORKERS) $(REL_DIR)/Cameras/Data > $(CAMERA_GOLDEN)
	@echo "wrote $(CAMERA_GOLDEN)"

# The bars clip written by video-writer (its options: the first line of Tools/Video/bars.args), then
# played headless by video-run with WORKERS workers and the second line's options: its frame and end
# lines are compared with Tools/Video/bars.run (any difference fails). Then the third line's run
# writes the clip's sound (--audio-out), compared with Tools/Video/bars-golden.wav by audio-run within
# 4 steps. `make video-golden` writes both files anew (after a change of the video module that is
# meant to change the output).
VIDEO_ARGS   := Tools/Video/bars.args
VIDEO_GOLDEN := Tools/Video/bars.run
VIDEO_WAV_GOLDEN := Tools/Video/bars-golden.wav
VIDEO_SOUND_CMD = $(REL_DIR)/Tools/video-run --url $(REL_DIR)/bars.webm --workers $(WORKERS) $(shell sed -n 3p $(VIDEO_ARGS))
VIDEO_RUN_CMD = $(REL_DIR)/Tools/video-run --url $(REL_DIR)/bars.webm --workers $(WORKERS) $(shell sed -n 2p $(VIDEO_ARGS))
# The MP4 bars clip (Tools/Video/bars-mp4.args) through the platform playback, against
# Tools/Video/bars-mp4.run, and its tapped sound against Tools/Video/bars-mp4-golden.wav (4 steps).
VIDEO_MP4_ARGS   := Tools/Video/bars-mp4.args
VIDEO_MP4_GOLDEN := Tools/Video/bars-mp4.run
VIDEO_MP4_RUN_CMD = $(REL_DIR)/Tools/video-run --url $(REL_DIR)/bars.mp4 --workers $(WORKERS) $(shell sed -n 2p $(VIDEO_MP4_ARGS))
VIDEO_MP4_WAV_GOLDEN := Tools/Video/bars-mp4-golden.wav
VIDEO_MP4_SOUND_CMD = $(REL_DIR)/Tools/video-run --url $(REL_DIR)/bars.mp4 --workers $(WORKERS) $(shell sed -n 3p $(VIDEO_MP4_ARGS))
.PHONY: video video-golden
video: deps release-config
	cmake --build $(REL_DIR) --target video-writer video-run audio-run -j $(JOBS)
	$(REL_DIR)/video-writer $(REL_DIR)/bars.webm $(shell sed -n 1p $(VIDEO_ARGS))
	$(VIDEO_RUN_CMD) > $(REL_DIR)/video.run
	diff -u $(VIDEO_GOLDEN) $(REL_DIR)/video.run && echo "video-run matches $(VIDEO_GOLDEN)"
	$(VIDEO_SOUND_CMD) --audio-out $(REL_DIR)/video.wav > /dev/null
	$(REL_DIR)/Tools/audio-run --compare $(REL_DIR)/video.wav $(VIDEO_WAV_GOLDEN) --tolerance 4
	$(REL_DIR)/video-writer $(REL_DIR)/bars.mp4 $(shell sed -n 1p $(VIDEO_MP4_ARGS))
	$(VIDEO_MP4_RUN_CMD) > $(REL_DIR)/video-mp4.run
	diff -u $(VIDEO_MP4_GOLDEN) $(REL_DIR)/video-mp4.run && echo "video-run matches $(VIDEO_MP4_GOLDEN)"
	$(VIDEO_MP4_SOUND_CMD) --audio-out $(REL_DIR)/video-mp4.wav > /dev/null
	$(REL_DIR)/Tools/audio-run --compare $(REL_DIR)/video-mp4.wav $(VIDEO_MP4_WAV_GOLDEN) --tolerance 4

video-golden: deps release-config
	cmake --build $(REL_DIR) --target video-writer video-run audio-run -j $(JOBS)
	$(REL_DIR)/video-writer $(REL_DIR)/bars.webm $(shell sed -n 1p $(VIDEO_ARGS))
	$(VIDEO_RUN_CMD) > $(VIDEO_GOLDEN)
	$(VIDEO_SOUND_CMD) --audio-out $(VIDEO_WAV_GOLDEN) > /dev/null
	$(REL_DIR)/video-writer $(REL_DIR)/bars.mp4 $(shell sed -n 1p $(VIDEO_MP4_ARGS))
	$(VIDEO_MP4_RUN_CMD) > $(VIDEO_MP4_GOLDEN)
	$(VIDEO_MP4_SOUND_CMD) --audio-out $(VIDEO_MP4_WAV_GOLDEN) > /dev/null
	@echo "wrote $(VIDEO_GOLDEN), $(VIDEO_WAV_GOLDEN), $(VIDEO_MP4_GOLDEN) and $(VIDEO_MP4_WAV_GOLDEN)"

# The media sample (Tools/Scenes/media.json, its sounds from Tools/Audio/make-sounds.py) written by
# the data builder into $(REL_DIR)/Media, then Tools/Scenes/media.input played by the player on the
# virtual clock with WORKERS workers and again with 8 (GLES as for scene-frame, 3.0 by default), each
# run writing its frames and its sound (--audio-out): the snapshots start and mid against
# Tools/Scenes/media-SNAP-golden.png (--tolerance 2), the WAV against Tools/Scenes/media-golden.wav
# (--tolerance 4), and the second run's files the same bytes as the first's
# (Tools/Scenes/MediaSample.cmake); then analytics-run on the same data with custom events at 1 s and
# 2 s, the events its loopback server receives against Tools/Scenes/media.events. `make
# media-golden` writes the four goldens anew from one run.
MEDIA_RUN = cmake -DSOURCE=$(CURDIR) -DBUILDER=$(REL_DIR)/Tools/player-data-builder \
    -DPLAYER=$(REL_DIR)/Player/vantorel -DFRAME_RUN=$(REL_DIR)/Tools/frame-run \
    -DAUDIO_RUN=$(REL_DIR)/Tools/audio-run -DANALYTICS_RUN=$(REL_DIR)/Tools/analytics-run \
    -DPYTHON=python3 -DWORK=$(CURDIR)/$(REL_DIR)/Media \
    -DGLES=$(SCENE_GLES) $(1) -P Tools/Scenes/MediaSample.cmake
.PHONY: media media-golden
media: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder vantorel frame-run audio-run analytics-run -j $(JOBS)
	$(call MEDIA_RUN,"-DWORKERS=$(WORKERS);8")
media-golden: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder vantorel frame-run audio-run analytics-run -j $(JOBS)
	$(call MEDIA_RUN,-DWORKERS=$(WORKERS) -DGOLDEN=1)

# The audio sample (Tools/Audio/sample.json, its sounds from Tools/Audio/make-sounds.py) written by the
# data builder, then its scene played headless by audio-run for 180 frames with WORKERS workers into
# $(REL_DIR)/audio.wav: the printed lines are compared with Tools/Audio/sample.run (any difference
# fails) and the WAV with Tools/Audio/sample-golden.wav within 4 steps (the file is the same bytes at
# every worker count). `make audio-golden` writes both files anew (after a change of the audio that is
# meant to change the output).
AUDIO_SAMPLE     := Tools/Audio/sample.json
AUDIO_GOLDEN     := Tools/Audio/sample.run
AUDIO_WAV_GOLDEN := Tools/Audio/sample-golden.wav
AUDIO_DATA       := $(REL_DIR)/Audio
AUDIO_RUN_CMD = $(REL_DIR)/Tools/audio-run --data $(AUDIO_DATA)/out/Data --workers $(WORKERS) --frames 180
.PHONY: audio audio-golden audio-data
audio-data: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder audio-run -j $(JOBS)
	mkdir -p $(AUDIO_DATA)
	cp $(AUDIO_SAMPLE) $(AUDIO_DATA)/sample.json
	python3 Tools/Audio/make-sounds.py $(AUDIO_DATA)/src > /dev/null
	$(REL_DIR)/Tools/player-data-builder $(AUDIO_DATA)/sample.json $(AUDIO_DATA)/out > /dev/null

audio: audio-data
	$(AUDIO_RUN_CMD) --out $(REL_DIR)/audio.wav > $(REL_DIR)/audio.run
	diff -u $(AUDIO_GOLDEN) $(REL_DIR)/audio.run && echo "audio-run matches $(AUDIO_GOLDEN)"
	$(REL_DIR)/Tools/audio-run --compare $(REL_DIR)/audio.wav $(AUDIO_WAV_GOLDEN) --tolerance 4

audio-golden: audio-data
	$(AUDIO_RUN_CMD) --out $(AUDIO_WAV_GOLDEN) > $(AUDIO_GOLDEN)
	@echo "wrote $(AUDIO_GOLDEN) and $(AUDIO_WAV_GOLDEN)"

# The realtime GI room (Tools/Scenes/gi.json) written by the data builder, then run headless by
# gi-run for 200 frames on OpenGL ES with GI_THREADS GI threads (default 1): its frame and end lines
# are compared with Tools/GI/gi.run (any difference fails; the run is the same at every thread
# count). `make gi-golden` writes that file anew from this run (after a change of the realtime GI
# that is meant to change the output).
GI_ROOM    := Tools/Scenes/gi.json
GI_GOLDEN  := Tools/GI/gi.run
GI_THREADS ?= 1
GI_RUN = LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128 $(REL_DIR)/Tools/gi-run --threads $(GI_THREADS) \
    --frames 200 $(REL_DIR)/GI/Data
.PHONY: gi gi-golden
gi: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder gi-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(GI_ROOM) $(REL_DIR)/GI
	$(GI_RUN) > $(REL_DIR)/gi.run
	tail -n 3 $(REL_DIR)/gi.run
	diff -u $(GI_GOLDEN) $(REL_DIR)/gi.run && echo "gi-run matches $(GI_GOLDEN)"

gi-golden: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder gi-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(GI_ROOM) $(REL_DIR)/GI
	$(GI_RUN) > $(GI_GOLDEN)
	@echo "wrote $(GI_GOLDEN)"

# The physics sample (Tools/Physics) written by the data builder, then stepped headless by
# physics-run for 300 fixed steps with WORKERS workers and the queries of Tools/Physics/queries.txt:
# its step, pose, probe, query and end lines are
# compared with Tools/Physics/sample.run (any difference fails). `make physics-golden` writes that
# file anew from this run (after a change of the physics that is meant to change the output).
PHYSICS_SAMPLE := Tools/Physics/sample.json
PHYSICS_GOLDEN := Tools/Physics/sample.run
PHYSICS_QUERIES := Tools/Physics/queries.txt
.PHONY: physics physics-golden
physics: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder physics-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(PHYSICS_SAMPLE) $(REL_DIR)/Physics
	$(REL_DIR)/Tools/physics-run --workers $(WORKERS) --queries $(PHYSICS_QUERIES) $(REL_DIR)/Physics/Data > $(REL_DIR)/physics.run
	tail -n 12 $(REL_DIR)/physics.run
	diff -u $(PHYSICS_GOLDEN) $(REL_DIR)/physics.run && echo "physics-run matches $(PHYSICS_GOLDEN)"

physics-golden: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder physics-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(PHYSICS_SAMPLE) $(REL_DIR)/Physics
	$(REL_DIR)/Tools/physics-run --workers $(WORKERS) --queries $(PHYSICS_QUERIES) $(REL_DIR)/Physics/Data > $(PHYSICS_GOLDEN)
	@echo "wrote $(PHYSICS_GOLDEN)"

# The input system's devices on `make run`'s sample data: the player runs Tools/Input/devices.input
# (touches, a pad connected, pressed, moved and unplugged, motion samples) in batch mode with the
# platform backend and "--input-events", at 1 and at 8 workers; the backend's start line and every
# device and update line are compared with Tools/Input/devices.events (Tools/Input/InputEvents.cmake;
# any difference fails). `make input-events-golden` writes that file anew from the run.
INPUT_EVENTS_RUN = cmake -DBUILDER=$(REL_DIR)/Tools/player-data-builder -DPLAYER=$(REL_DIR)/Player/vantorel \
    -DDESCRIPTION=$(DATA_SAMPLE) -DSTRINGS=Game/Console/ConsoleStrings.csv -DINPUT=Tools/Input/devices.input \
    -DGOLDEN=Tools/Input/devices.events -DWORK=$(REL_DIR)/InputEvents -DWORKERS=$(2) -DMODE=$(1) \
    -P Tools/Input/InputEvents.cmake
.PHONY: input-events input-events-golden
input-events: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder vantorel -j $(JOBS)
	$(call INPUT_EVENTS_RUN,compare,1$(,)8)
input-events-golden: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder vantorel -j $(JOBS)
	$(call INPUT_EVENTS_RUN,golden,1)

# The game from its built data, played headless by a script: a first start without a save (its
# user folders under the build, emptied first), so the first level is played and its result saved.
# The folders are absolute: a relative XDG folder is ignored and the user's own would be used.
GAME      := Tools/Game/game.json
GAME_HOME := $(CURDIR)/$(REL_DIR)/GameHome
game: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder vantorel -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(GAME) $(REL_DIR)/Game
	rm -rf $(GAME_HOME)
	XDG_DATA_HOME=$(GAME_HOME)/data XDG_CACHE_HOME=$(GAME_HOME)/cache $(REL_DIR)/Player/vantorel \
	    --data-dir $(REL_DIR)/Game/Data -batchmode --workers $(WORKERS) \
	    --input-script Tools/Game/scripts/first-run.input

# The game's sound: the game built as for `make game`, its user folders emptied, then
# Tools/Game/scripts/first-run.input played in batch mode on the virtual clock with --audio-out into
# $(REL_DIR)/game.wav (the same file on every run and at every worker count); audio-run prints its
# level a window of 0.5 s and compares them with Tools/Game/golden/first-run.levels within 1 dB.
# The sounds (Tools/Game/sounds) are written by Tools/Game/make-sounds.py. `make game-audio-golden`
# writes the levels file anew from this run (after a change of the game's sound that is meant).
GAME_WAV    := $(REL_DIR)/game.wav
GAME_LEVELS := Tools/Game/golden/first-run.levels
GAME_AUDIO_HOME := $(CURDIR)/$(REL_DIR)/GameAudioHome
GAME_AUDIO_PLAY = rm -rf $(GAME_AUDIO_HOME) && \
    XDG_DATA_HOME=$(GAME_AUDIO_HOME)/data XDG_CACHE_HOME=$(GAME_AUDIO_HOME)/cache $(REL_DIR)/Player/vantorel \
    --data-dir $(REL_DIR)/Game/Data -batchmode --workers $(WORKERS) \
    --input-script Tools/Game/scripts/first-run.input --audio-out $(GAME_WAV) > /dev/null
.PHONY: game-audio game-audio-golden
game-audio: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder vantorel audio-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(GAME) $(REL_DIR)/Game > /dev/null
	$(GAME_AUDIO_PLAY)
	$(REL_DIR)/Tools/audio-run --levels $(GAME_WAV) --window 0.5 --expect $(GAME_LEVELS) --level-tolerance 1

game-audio-golden: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder vantorel audio-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(GAME) $(REL_DIR)/Game > /dev/null
	$(GAME_AUDIO_PLAY)
	$(REL_DIR)/Tools/audio-run --levels $(GAME_WAV) --window 0.5 > $(GAME_LEVELS)
	@echo "wrote $(GAME_LEVELS)"

# The game's frames: the game built as for `make game`, its user folders emptied, then played by
# Tools/Game/scripts/game-frames.input without batch mode on OpenGL ES (GLES as for scene-frame,
# 3.0 by default), every presented frame written into $(REL_DIR)/GameFrames; each snapshot NAME the
# script takes is compared with Tools/Game/golden/NAME.png under the text frames' rule (the game's
# texts are drawn from distance fields: --tolerance 4 --outliers 0.005, as a scene of texts).
GAME_FRAMES := $(REL_DIR)/GameFrames
GAME_FRAMES_HOME := $(CURDIR)/$(REL_DIR)/GameFramesHome
.PHONY: game-frames
game-frames: TOLERANCE = 4
game-frames: OUTLIERS = 0.005
game-frames: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder vantorel frame-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(GAME) $(REL_DIR)/Game
	rm -rf $(GAME_FRAMES_HOME) $(GAME_FRAMES)
	mkdir -p $(GAME_FRAMES)
	XDG_DATA_HOME=$(GAME_FRAMES_HOME)/data XDG_CACHE_HOME=$(GAME_FRAMES_HOME)/cache \
	    MESA_GLES_VERSION_OVERRIDE=$(SCENE_GLES) LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128 \
	    $(REL_DIR)/Player/vantorel --data-dir $(REL_DIR)/Game/Data --workers $(WORKERS) \
	    --input-script Tools/Game/scripts/game-frames.input --write-frames $(GAME_FRAMES)
	$(call compare_snapshots,$(GAME_FRAMES),Tools/Game/golden/%.png,)

# The batch's frame: the data builder writes Tools/Shaders/frame.json (the sample shader and its
# materials Orange and Glass) into $(REL_DIR)/FrameData, then frame-run draws the frame from it on
# OpenGL ES (GLES=2.0|3.0|3.2, the driver's own 3.2 by default) or, with METAL=1, on the Metal
# stand-in, prints the device line and four probes and writes $(REL_DIR)/frame.png.
GLES      ?= 3.2
METAL     ?=
FRAME_DATA := Tools/Shaders/frame.json
frame: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder frame-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(FRAME_DATA) $(REL_DIR)/FrameData
	LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128 $(REL_DIR)/Tools/frame-run \
	    $(if $(METAL),--metal,--gles $(GLES)) --data $(REL_DIR)/FrameData/Data --frame --out $(REL_DIR)/frame.png

# A material's texture drawn from the same data: frame-run draws the material Checker (the textured
# sample shader over the point-filtered, non-readable "textures/checker") into a render texture of
# the texture's size on OpenGL ES (GLES as above), reads it back through Texture2D.ReadPixels into
# $(REL_DIR)/checker.png and prints the texture, material, shader, sub-shader and pass used and the
# largest difference from the texture's stored pixels ("max difference 0").
.PHONY: frame-texture
frame-texture: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder frame-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(FRAME_DATA) $(REL_DIR)/FrameData
	LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128 $(REL_DIR)/Tools/frame-run --gles $(GLES) \
	    --data $(REL_DIR)/FrameData/Data --material Checker --out $(REL_DIR)/checker.png

# The text package's data (Tools/TextMesh/text.json: the settings asset and its two line-breaking
# text assets, the distance-field and sprite shaders, the probe material, the SDF fonts, the sprite
# set and the style sheet) written into $(REL_DIR)/TextData, then text-run prints the settings
# asset's values, the sizes of its two sets, the probe material's padding, the game's SDF font (its
# face, atlas, glyph, synthesised and kerning counts), the default sprite set and the two styles,
# then the character codes of a stored text with escapes ("text-run: codes 65 10 66 65"), then a rich
# text measured ("text-run: 20 characters, 4 materials" and its preferred width and height;
# Tools/TextRun/README.md), then the sample paragraph (Tools/TextMesh/samples/paragraph.txt: bold,
# italic, underline, strikethrough, a highlight, colours, a size change, a sprite, a link, a Serif
# word and a soft hyphen) laid out justified in 320 x 160 with its line records and drawn on OpenGL
# ES (GLES=2.0 or 3.0, 3.0 unless given) into $(REL_DIR)/text.png, which frame-run compares with
# Tools/TextMesh/text-golden.png under the text frames' rule (--tolerance 4 --outliers 0.005). A font
# path naming nothing makes text-run exit 1.
TEXT_DATA := Tools/TextMesh/text.json
TEXT_PARAGRAPH := Tools/TextMesh/samples/paragraph.txt
TEXT_GLES := $(if $(filter command line environment,$(origin GLES)),$(GLES),3.0)
.PHONY: text
text: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder text-run frame-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(TEXT_DATA) $(REL_DIR)/TextData
	$(REL_DIR)/Tools/text-run --data $(REL_DIR)/TextData/Data --settings --padding "textmesh/SDF Probe" \
	    --sprites sprites/Default --style Title --style Note
	$(REL_DIR)/Tools/text-run --data $(REL_DIR)/TextData/Data --font "fonts/DejaVu Sans SDF" --codes 'A\nB\u0041'
	$(REL_DIR)/Tools/text-run --data $(REL_DIR)/TextData/Data --font "fonts/DejaVu Sans SDF" --size 36 --measure \
	    '<b>Vantorel</b> <size=50%>puzzles</size> <sprite index=1> <font="DejaVu Serif SDF">x</font>'
	$(REL_DIR)/Tools/text-run --data $(REL_DIR)/TextData/Data --font "fonts/DejaVu Sans SDF" --size 20 \
	    --rect 320x160 --wrap --lines --align top-justified --clear 32,32,48 --gles $(TEXT_GLES) \
	    --out $(REL_DIR)/text.png --measure "$$(cat $(TEXT_PARAGRAPH))"
	$(REL_DIR)/Tools/frame-run --compare $(REL_DIR)/text.png Tools/TextMesh/text-golden.png --tolerance 4 \
	    --outliers 0.005

# A text drawn from the same data: frame-run lays "Vantorel 2018" out in the built-in font Arial.ttf
# at 32 pixels, draws it with the font's material and glyph texture into
# $(REL_DIR)/frame-text.png, prints the font and its packed characters, and compares the frame with
# Tools/Shaders/frame-text-golden.png under the flat frames' rule (--tolerance 2).
.PHONY: frame-text
frame-text: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder frame-run -j $(JOBS)
	$(REL_DIR)/Tools/player-data-builder $(FRAME_DATA) $(REL_DIR)/FrameData
	LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128 $(REL_DIR)/Tools/frame-run --gles $(GLES) \
	    --data $(REL_DIR)/FrameData/Data --text "Vantorel 2018" --font Arial.ttf --size 32 \
	    --out $(REL_DIR)/frame-text.png
	$(REL_DIR)/Tools/frame-run --compare $(REL_DIR)/frame-text.png Tools/Shaders/frame-text-golden.png --tolerance 2

# A scene's frame against its golden: the data builder writes Tools/Scenes/$(SCENE).json into
# $(REL_DIR)/Scenes/$(SCENE), the player renders four frames of it on a virtual clock (not in batch
# mode, on OpenGL ES at $(SCENE_GLES) through MESA_GLES_VERSION_OVERRIDE; its user folders emptied
# under $(REL_DIR)/Scenes/$(SCENE)-home, so a scene's console history or preferences stay out of the
# user's home and out of the next run) and writes them into
# $(REL_DIR)/Scenes/$(SCENE)-frames, and frame-run compares the last one with
# Tools/Scenes/$(SCENE)-golden.png under the flat frames' rule (--tolerance 2) unless TOLERANCE or
# OUTLIERS says otherwise. When Tools/Scenes/$(SCENE).input exists the player plays it instead of
# the four frames, and each snapshot SNAP it takes is compared with
# Tools/Scenes/$(SCENE)-SNAP-golden.png (the last frame with $(SCENE)-golden.png when it takes none).
# At GLES=2.0 a golden NAME-golden.png gives way to NAME-es2-golden.png when that file exists (a
# scene whose ES 2.0 frame differs from its ES 3.0 one by more than the tolerance), and at GLES=3.1
# or 3.2 to NAME-es31-golden.png (a scene whose compute work makes its ES 3.1 frame differ).
SCENE      ?= cameras
SCENE_GLES := $(if $(filter command line environment,$(origin GLES)),$(GLES),3.0)
TOLERANCE  ?= 2
OUTLIERS   ?=
SCENE_DIR  := $(REL_DIR)/Scenes/$(SCENE)
SCENE_SCRIPT := $(wildcard Tools/Scenes/$(SCENE).input)
# A script that takes snapshots is compared by them alone: the frames between are not written.
SCENE_SNAPSHOTS_ONLY = $(if $(shell grep -l '^snapshot ' $(SCENE_SCRIPT) 2>/dev/null),--snapshots-only)
FRAME_COMPARE = $(REL_DIR)/Tools/frame-run --compare $(1) $(2) --tolerance $(TOLERANCE) \
    $(if $(OUTLIERS),--outliers $(OUTLIERS))
# Compares the snapshots in folder $(1) (its PNG files other than the numbered frames), each SNAP
# with the golden $(2) with SNAP in place of %; without snapshots the last numbered frame with the
# golden $(3) (none given: no snapshot is an error). With $(4) set (a level tag: es2 or es31), a
# golden G-golden.png is replaced by G-$(4)-golden.png where that file exists.
golden_for = g=$(1); if [ -n "$(2)" ] && [ -f "$${g%-golden.png}-$(2)-golden.png" ]; then \
    g="$${g%-golden.png}-$(2)-golden.png"; fi
compare_snapshots = @set -e; snaps=$$(ls $(1) | grep -v '^frame-[0-9]*\.png$$' | sed -n 's/\.png$$//p'); \
    if [ -n "$$snaps" ]; then for snap in $$snaps; do \
        $(call golden_for,"$$(echo '$(2)' | sed "s/%/$$snap/")",$(4)); \
        echo "snapshot '$$snap': $$g"; \
        $(call FRAME_COMPARE,$(1)/$$snap.png,"$$g"); done; \
    elif [ -n "$(3)" ]; then \
        $(call golden_for,$(3),$(4)); \
        $(call FRAME_COMPARE,"$$(ls $(1)/frame-*.png | sort -V | tail -1)","$$g"); \
    else echo "no snapshot was written into $(1)"; exit 1; fi
SCENE_GOLDEN_TAG := $(if $(filter 2.0,$(SCENE_GLES)),es2,$(if $(filter 3.1 3.2,$(SCENE_GLES)),es31))
.PHONY: scene-frame
scene-frame: deps release-config
	cmake --build $(REL_DIR) --target player-data-builder vantorel frame-run -j $(JOBS)
	rm -rf $(SCENE_DIR) $(SCENE_DIR)-frames $(SCENE_DIR)-home
	mkdir -p $(SCENE_DIR)-frames
	$(REL_DIR)/Tools/player-data-builder Tools/Scenes/$(SCENE).json $(SCENE_DIR)
	XDG_DATA_HOME=$(CURDIR)/$(SCENE_DIR)-home/data XDG_CACHE_HOME=$(CURDIR)/$(SCENE_DIR)-home/cache \
	    MESA_GLES_VERSION_OVERRIDE=$(SCENE_GLES) LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128 \
	    $(REL_DIR)/Player/vantorel --data-dir $(SCENE_DIR)/Data --virtual-clock \
	    $(if $(SCENE_SCRIPT),--input-script $(SCENE_SCRIPT) $(SCENE_SNAPSHOTS_ONLY),--frames 4) \
	    --workers $(WORKERS) --write-frames $(SCENE_DIR)-frames
	$(call compare_snapshots,$(SCENE_DIR)-frames,Tools/Scenes/$(SCENE)-%-golden.png,Tools/Scenes/$(SCENE)-golden.png,$(SCENE_GOLDEN_TAG))

# A scene's log against its golden (README, "A scene's log against its golden"): builds
# Tools/Scenes/$(SCENE).json as scene-frame does, runs the player in batch mode on the virtual clock
# with $(WORKERS) workers, playing Tools/Scenes/$(SCENE).input when there is one (else 8 frames),
# and diffs its log with Tools/Scenes/$(SCENE).log (diff -u): silent and 0 when equal, else the diff
# and 1 (Tools/Scenes/$(SCENE).runs, when there is one, plays it more than once, each run with its
# own arguments). The sample XR plug-in's library goes into the data's Plugins folder, for the scenes
# whose XR manifests name it. scene-log-golden writes the golden from the same run.
SCENE_LOG_RUN = cmake -DBUILDER=$(REL_DIR)/Tools/player-data-builder -DPLAYER=$(REL_DIR)/Player/vantorel \
    -DDESCRIPTION=Tools/Scenes/$(SCENE).json -DINPUT=$(SCENE_SCRIPT) -DGOLDEN=Tools/Scenes/$(SCENE).log \
    -DWORK=$(SCENE_DIR)-log -DWORKERS=$(WORKERS) -DMODE=$(1) -DPLUGINS=$(REL_DIR)/libXRSamplePlugin.so \
    -P Tools/Scenes/SceneLog.cmake
.PHONY: scene-log scene-log-golden
scene-log: deps release-config
	@cmake --build $(REL_DIR) --target player-data-builder vantorel XRSamplePlugin -j $(JOBS) \
	    > $(REL_DIR)/scene-log-build.txt || { cat $(REL_DIR)/scene-log-build.txt; exit 1; }
	@$(call SCENE_LOG_RUN,compare) || exit 1
scene-log-golden: deps release-config
	@cmake --build $(REL_DIR) --target player-data-builder vantorel XRSamplePlugin -j $(JOBS) \
	    > $(REL_DIR)/scene-log-build.txt \
	    || { cat $(REL_DIR)/scene-log-build.txt; exit 1; }
	@$(call SCENE_LOG_RUN,golden)

# Every sample end to end (README, "Every sample, end to end"): tools/samples.sh makes each sample's
# target in turn (the headless runs, the game's sound, every scene with goldens at each of its
# OpenGL ES levels, every scene log), each at 1 and at 8 workers, without installing again
# (make -o deps); one line per run and "samples: N of M pass" at the end, exit 1 naming the first
# failure. SAMPLES=PATTERN (an extended regular expression) keeps the runs whose names match. A
# developer's command: CI does not run it.
SAMPLES ?=
.PHONY: samples
samples: deps release-config
	@MAKE="$(MAKE)" bash tools/samples.sh $(if $(SAMPLES),'$(SAMPLES)')

# The test build is clang's: with the same sanitizers it compiles the tree in half the processor
# time g++ takes (README, The build). A tree configured with another compiler is made anew.
TEST_CC   := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

test-build: deps
	@if [ -f $(ASAN_DIR)/CMakeCache.txt ] && \
	    ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$$' $(ASAN_DIR)/CMakeCache.txt; then \
	    echo "$(ASAN_DIR) was configured with another compiler: configuring it anew"; rm -rf $(ASAN_DIR); fi
	$(call configure,$(ASAN_DIR),-DCMAKE_BUILD_TYPE=Debug $(TEST_CC) \
	    -DENGINE_SANITIZE=address$(,)undefined -DENGINE_PLAIN_MALLOC=ON -DENGINE_WERROR=ON)
	cmake --build $(ASAN_DIR) -j $(JOBS)

# The test builds' entries keep the GLSL validator's passes in one folder beside the trees (files
# named by a hash of the validator, level, stage and text), so a program one entry checked is not
# compiled again by another, in either leg of CI; a failure is never kept. Removing it is safe.
GLSL_ANSWERS := $(abspath build/glsl-check-answers)

# The leak checker does not follow the thread-local blocks of libraries loaded at run time
# (intercept_tls_get_addr=0): the OpenGL ES driver's blocks are read back as garbage ranges after
# some draws, and the checker's own scan then crashes at exit. The engine's thread-local data is
# in the programs themselves and is still scanned.
test: test-build
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 VANTOREL_GLSL_CHECK_CACHE=$(GLSL_ANSWERS) \
	    ctest --output-on-failure -j $(JOBS)

# The Release test build: the tree as users run it (g++ -O2, every label served by the engine's own
# allocators, no sanitizers), every program, test, benchmark and tool built in
# $(REL_TESTS_DIR), then every test of ctest, among them every test program once more as a whole,
# its tests shuffled and run three times in one process (label shuffled; SHUFFLE_SEED=N repeats an
# order, 0 takes a new one each run).
SHUFFLE_SEED ?= 0
test-release: deps
	$(call configure,$(REL_TESTS_DIR),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(REL_TESTS_DIR) -j $(JOBS)
	cd $(REL_TESTS_DIR) && GTEST_RANDOM_SEED=$(SHUFFLE_SEED) VANTOREL_GLSL_CHECK_CACHE=$(GLSL_ANSWERS) \
	    ctest --output-on-failure -j $(JOBS)

# The Release leg as CI's two cores can afford it beside the sanitizer leg: the same Release build of
# every program, test, benchmark and tool in $(REL_TESTS_DIR), then every test program once more as a
# whole, its tests shuffled and run three times (label shuffled), but the five whose whole runs cost
# the most (RELEASE_CI_LEFT_OUT: more than half of those runs' time), every scene golden of `make
# scene-frame` against its frame (label scenegolden, Tools/Scenes/CMakeLists.txt), and the player's
# console scene, its GUI's stop and its start-up steps, which run only per test. `make test-release`
# runs all of it.
RELEASE_CI_LEFT_OUT := Shuffled\.(PlayerDataBuilder|Export|LitScene|FrameRun|LevelRun)_tests
RELEASE_CI_PLAYER := PlayerConsoleScene|PlayerGUIStop|PlayerStartUp
test-release-ci: deps
	$(call configure,$(REL_TESTS_DIR),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(REL_TESTS_DIR) -j $(JOBS)
	cd $(REL_TESTS_DIR) && GTEST_RANDOM_SEED=$(SHUFFLE_SEED) VANTOREL_GLSL_CHECK_CACHE=$(GLSL_ANSWERS) \
	    ctest --output-on-failure -j $(JOBS) -L 'shuffled|scenegolden' -E '$(RELEASE_CI_LEFT_OUT)'
	cd $(REL_TESTS_DIR) && VANTOREL_GLSL_CHECK_CACHE=$(GLSL_ANSWERS) \
	    ctest --output-on-failure -j $(JOBS) -R '$(RELEASE_CI_PLAYER)'

# Where the test builds' time went (by kind, by area, per 1,000 lines, the slowest units and
# links), read from their ninja logs: the sanitizer build's, then the Release test build's when it
# exists; builds nothing.
build-cost:
	python3 tools/build-cost.py $(ASAN_DIR)
	@if [ -f $(REL_TESTS_DIR)/.ninja_log ]; then echo; echo "== $(REL_TESTS_DIR)"; \
	    python3 tools/build-cost.py $(REL_TESTS_DIR); fi

bench: deps release-config
	cmake --build $(REL_DIR) -j $(JOBS)
	@for b in $(REL_DIR)/Benchmarks/bench_*; do \
	    [ -x "$$b" ] || continue; echo "== $$b"; "$$b" --benchmark_counters_tabular=true || exit 1; \
	done

tsan: deps
	$(call configure,$(TSAN_DIR),-DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=thread -DENGINE_BUILD_BENCHMARKS=OFF)
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tools/tsan-suppressions.txt \
	    LP_NUM_THREADS=0 \
	    ctest --output-on-failure -j $(JOBS) $(if $(TSAN_FILTER),-R '$(TSAN_FILTER)',)

fuzz: deps
	$(call configure,$(FUZZ_DIR),-DCMAKE_BUILD_TYPE=Debug $(TEST_CC) \
	    -DENGINE_FUZZ=ON -DENGINE_BUILD_TESTS=OFF -DENGINE_BUILD_BENCHMARKS=OFF)
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@bash tools/fuzz-all.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)

format:
	@git ls-files '*.h' '*.hpp' '*.cpp' '*.c' | xargs -r clang-format -i

clean:
	rm -rf build
