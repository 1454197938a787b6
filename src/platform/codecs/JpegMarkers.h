#pragma once

#include <QByteArrayView>

#include <functional>

// Walks the marker segments of a JPEG file's header, from the start of the file to the first
// scan, with every length checked against the bytes left. Used to read quantisation tables,
// frame headers and application segments without decoding the picture.
namespace JpegMarkers {

constexpr int SOF0 = 0xc0;
constexpr int DHT = 0xc4;
constexpr int DAC = 0xcc;
constexpr int SOS = 0xda;
constexpr int DQT = 0xdb;
constexpr int APP0 = 0xe0;
constexpr int APP1 = 0xe1;
constexpr int APP14 = 0xee;

// Calls `visit` with each segment's marker and payload (without its length field) until it
// returns false, the first scan starts, or the data ends. False when the file is not a JPEG or
// a segment runs past the end.
bool forEachSegment(QByteArrayView bytes, const std::function<bool(int marker, QByteArrayView payload)> &visit);

// True for the start-of-frame markers (SOF0..SOF15 less DHT, JPG and DAC).
inline bool isStartOfFrame(int marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != DHT && marker != 0xc8 && marker != DAC;
}

} // namespace JpegMarkers
