#pragma once

#include "platform/codecs/Codecs.h"

#include <span>

// One row per file format: how to recognise it, read it, write it and describe it. Adding a
// format is one row here and one file pair with its functions.
struct CodecEntry {
    FileType type;
    const char *name;             // short name, "JPEG"
    const char *const *extensions; // lower case, without dot, null-terminated; first is the default
    bool (*sniff)(QByteArrayView bytes);
    Result<LoadedPicture> (*decode)(QByteArrayView bytes);                       // null: no reader
    Result<QByteArray> (*encode)(const Picture &picture, const FormatParams &params); // null: no writer
    QString (*describe)(QByteArrayView bytes);                                   // null: name only
};

std::span<const CodecEntry> codecTable();
const CodecEntry *codecFor(FileType type);
