#pragma once

#include "common/CapturedPicture.h"
#include "platform/picture/Picture.h"

class TProgramSettings;

// What the editor's edge command does to the editor's picture once the user has applied the
// effects, whatever UseEffects says:
//  - a picture with transparency, shadow on and tear off keeps its transparency: it gets the
//    soft shadow directly, then the watermark (when on and its file exists) over the result;
//  - a picture whose shape fits it is cut out again by the shape's outline (outside = the key
//    colour), so the effects follow the shape;
//  - any other picture goes through the capture effects as it is.
// `shape` is the picture's shape; its key colour becomes the one the effects looked for.
// Failures leave the picture as it stands.
void applyEditorEdgeEffects(Picture &picture, const TProgramSettings &settings, PictureShape &shape);
