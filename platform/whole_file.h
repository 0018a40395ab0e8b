// One way to write a file whole: the bytes go to a temporary file in the
// same folder, which is synced to the disk and then renamed over the name
// (or linked to it, which never replaces a file that is there); the folder
// is synced after. A file under its name is whole or not there, also after a
// power cut. What is at the name and is not a regular file (a symlink, a
// device, a FIFO, a folder) is never replaced: the writer refuses, saying so.
// Used by the replays, the simulator's outputs, screenshots and the game's
// kept settings.
#pragma once

#include <cstddef>
#include <string>

struct WholeFile {
    std::string temporary;  // the file being written, beside the name it will get
    int fd;                 // open for writing until the file is named or dropped; -1 then
    int failure;            // the system's error number of the last failure, 0 for none of its own
};

// Called by a writer as it begins a file that is to be named `path`: creates
// the temporary in path's folder, named `temporaryName` if given (a left-over
// file or symlink of that name is removed first; the temporary is never made
// through a symlink), otherwise a fresh hidden name. False with `error`.
bool startWholeFile(const std::string& path, const std::string& temporaryName, WholeFile& file, std::string& error);
// Called by a writer with the next bytes. False with `error` (the file stays to be dropped).
bool writeWholeFileBytes(WholeFile& file, const void* bytes, size_t size, std::string& error);
// Called once everything is written: syncs and closes the temporary and gives
// it the name `path`: over a regular file there unless `neverReplace`, in
// which case a file there makes it fail with `taken` set and the temporary
// kept, so that the caller may try another name. Anything at `path` that is
// not a regular file is refused. False with `error`; the temporary is gone
// then unless `taken`.
bool nameWholeFile(WholeFile& file, const std::string& path, bool neverReplace, bool& taken, std::string& error);
// Called when a file is not to be kept (or once a writer has given up on
// names): the temporary goes.
void dropWholeFile(WholeFile& file);
// The whole sequence for bytes in memory.
bool writeWholeFile(const std::string& path, const std::string& bytes, bool neverReplace, std::string& error);
