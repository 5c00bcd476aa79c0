#pragma once
// The ids of every text the console itself shows. A member's name is the key of its text in the
// string table's key column (ConsoleStringTable); the comment gives the format values in order.

#include "Game/TextData/EnumRange.h"

namespace Game
{
#define GAME_CONSOLE_TEXTS(X)                                                                                \
    X(UnknownCommand, 0)         /* the name as typed */                                                     \
    X(NoConverter, 1)            /* value text, type name */                                                 \
    X(ConversionFailed, 2)       /* value text, type name */                                                 \
    X(UnknownParameter, 3)       /* the name */                                                              \
    X(TooManyArguments, 4)       /* argument count, parameter count */                                       \
    X(MissingArguments, 5)       /* required count, missing count */                                         \
    X(DeferredWhileRecording, 6) /* - */                                                                     \
    X(ModifierWithoutCommand, 7) /* - */                                                                     \
    X(ModifierNotAccepted, 8)    /* modifier name, command name */                                           \
    X(ParseError, 9)             /* error code name, token text and position */                              \
    X(InputLabel, 10)                                                                                        \
    X(WindowCommandName, 11)                                                                                 \
    X(WindowCommandHelp, 12)                                                                                 \
    X(EchoName, 13)                                                                                          \
    X(EchoHelp, 14)                                                                                          \
    X(MacroName, 15)                                                                                         \
    X(MacroHelp, 16)                                                                                         \
    X(MacroRunHelp, 17)                                                                                      \
    X(ClearHistoryName, 18)                                                                                  \
    X(ClearHistoryHelp, 19)                                                                                  \
    X(ListName, 20)                                                                                          \
    X(ListHelp, 21)                                                                                          \
    X(RepeatName, 22)                                                                                        \
    X(RepeatHelp, 23)                                                                                        \
    X(MacroUnknownAction, 24)    /* the action */                                                            \
    X(MacroAlreadyRecording, 25) /* - */                                                                     \
    X(MacroRecordingStarted, 26) /* - */                                                                     \
    X(MacroNameMissing, 27)      /* - */                                                                     \
    X(MacroDeleted, 28)          /* the name */                                                              \
    X(MacroNotFound, 29)         /* the name */                                                              \
    X(MacroNotRecording, 30)     /* - */                                                                     \
    X(MacroRecordingStopped, 31) /* - */                                                                     \
    X(MacroListHeader, 32)       /* - */                                                                     \
    X(HistoryCleared, 33)        /* number of entries removed */                                             \
    X(MacroNameTaken, 34)        /* the name */                                                              \
    X(NestingTooDeep, 35)        /* the nesting limit */                                                     \
    X(LineTooLong, 36)           /* the longest line in characters */                                        \
    X(TooManyWords, 37)          /* the most words of a line */
TEXTDATA_ENUM(ConsoleText, GAME_CONSOLE_TEXTS)
#undef GAME_CONSOLE_TEXTS
} // namespace Game
