// One file the simulator writes (a text, a picture, a replay, the GIF): it
// never replaces what is not a regular file. Where nothing or a regular file
// is, the bytes go to a temporary file beside it (its name and ".tmp") that
// takes the name once complete, so a file under its name is always whole; a
// symlink, a FIFO or a device there is written into, as `cat > PATH` would.
#pragma once

#include <string>

#include "platform/whole_file.h"

constexpr const char* outputTemporarySuffix = ".tmp";

struct OutputFile {
    std::string path;       // the name asked for
    WholeFile whole;        // written whole and then named `path`; no temporary when written straight into `path`
    bool neverReplace;      // a file already at `path` is never replaced, whatever it is (replays)
    int fd;                 // open for writing, the writer's to close
};

// Called by each writer as it begins: opens `path` for writing into
// `file.fd`. A temporary left at the temporary name by an interrupted run is
// removed first. False with `error` ("cannot write PATH: reason").
bool openOutput(const std::string& path, bool neverReplace, OutputFile& file, std::string& error);
// Called once the writer has closed `file.fd`: the temporary takes its name
// (never replacing a file if neverReplace). False with `error`; the temporary
// is gone then.
bool completeOutput(OutputFile& file, std::string& error);
// Called instead of completeOutput for an output that is not to be kept,
// once `file.fd` is closed: the temporary goes.
void abandonOutput(OutputFile& file);
// Writes `bytes` as the file at `path` from start to end. False with `error`.
bool writeWholeOutput(const std::string& path, bool neverReplace, const std::string& bytes, std::string& error);
