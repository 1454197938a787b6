#pragma once

#include "platform/picture/PictureBufferPool.h"

#include <QImage>
#include <QRect>

// QImages whose pixels live in the picture buffer pool (see PictureBufferPool for why).
//
// Images of PooledFrom bytes or more are built over a pool buffer with a cleanup function that
// gives the buffer back when the last copy of the image goes; smaller ones are ordinary QImages.
// Beware QImage's copy-on-write: writing to an image that is shared makes Qt copy it into
// memory of its own (malloc), so code that writes to a picture that may be shared copies it here
// first (Picture does that for its row() and mutableImage()).
namespace PictureMemory {

constexpr qsizetype PooledFrom = qsizetype(1) << 20;

// An image of the size and format with uninitialised pixels; null when the size is not positive
// or there is no memory.
QImage allocate(int width, int height, QImage::Format format);
inline QImage allocate(QSize size, QImage::Format format)
{
    return allocate(size.width(), size.height(), format);
}

// A copy of `area` of the image (all of it when `area` is null) in memory of ours, with the
// same format, colour table and resolution. The area is clipped to the image.
QImage copy(const QImage &image, const QRect &area = QRect());

// The image converted to `format` (32-bit formats only) in memory of ours; the image itself
// when it has the format already.
QImage convert(const QImage &image, QImage::Format format);

// The pool every picture uses; trim() returns its idle buffers to the system at once (for the
// program to call when it goes idle, and for tests).
PictureBufferPool &pool();
void trim();

} // namespace PictureMemory
