#pragma once

#include "capture/PageCapture.h"
#include "platform/desktop/WebPages.h"

#include <QRect>

#include <optional>

// Where a page stands, from how far its elements moved since the page stood at its top left
// (`atTop`): the distance most of the elements that moved agree on, so a sticky header or a fixed
// footer, which stay in place, cannot fool it; those that stayed in place at the viewport's top
// and bottom edges are what is pinned there. A page none of whose elements moved stands at its top.
PageView pagePosition(const WebPageLayout &atTop, const WebPageLayout &now);

// The visible part of the page, screen coordinates: the document, without the band at its right
// that the page's elements leave free (the vertical scroll bar).
QRect pageViewport(const WebPageLayout &layout);
