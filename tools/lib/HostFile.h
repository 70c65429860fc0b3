#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Files named on a tool's command line or found in a folder it packs. Every
// one is untrusted: it may be a directory, a FIFO, a device that never ends,
// or far larger than anything the tool could use. It is opened without
// waiting for a writer, refused unless it is a regular file, and its size
// and first bytes are checked before the rest is read.

// Checks the first bytes of a file (as many as it has, up to the number
// asked for); false with the reason when they are not what the tool reads.
using HostFileStartCheck = std::function<bool(const std::vector<uint8_t>& start, std::string& why)>;

// Reads the regular file at `path` whole into `bytes`. False, with `why` in
// the words a message takes after the path ("is a directory", "no such
// file", "is 5000000000 bytes, more than 2147483647", ...), when it is not a
// regular file, cannot be read, is larger than `maxBytes` or fails `check`
// on its first `startBytes` bytes. Nothing beyond those is read then.
bool readHostFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why, uint64_t maxBytes,
                  size_t startBytes = 0, const HostFileStartCheck& check = {});

// The same checks as readHostFile, reading no more than the first
// `startBytes` bytes: for a file the tool hands on to a reader of its own.
bool checkHostFile(const std::string& path, std::string& why, uint64_t maxBytes, size_t startBytes = 0,
                   const HostFileStartCheck& check = {});

// `text` as one line that cannot move a terminal: printable ASCII and valid
// UTF-8 characters stay as they are; a text holding any other byte (control
// bytes, C1 controls, broken UTF-8) is written in double quotes with those
// bytes as \xNN and a quote or backslash escaped.
std::string printableText(const std::string& text);

// Whether `text` holds a control character: a byte below 0x20 or 0x7F, a C1
// control (U+0080..U+009F) in UTF-8, or a byte 0x80..0x9F outside a UTF-8
// character.
bool hasControlBytes(const std::string& text);
