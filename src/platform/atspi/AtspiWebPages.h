#pragma once

#include "platform/desktop/WebPages.h"

class AtspiClient;

// Web pages reached through the accessibility bus. A program is found by the process id of its
// connection to the bus; its page at a point is the accessible there, or the ancestor of it,
// whose role is a web document. Browsers put their pages on the bus only when accessibility was
// on at their start (Chromium: --force-renderer-accessibility); where it was not, no page is found.
class AtspiWebPages final : public WebPages {
public:
    AtspiWebPages();
    ~AtspiWebPages() override;

    std::unique_ptr<WebPage> pageAt(qint64 processId, QPoint point) override;

private:
    // Connects on first use, so that a program that never asks does not start the bus.
    AtspiClient *client();

    std::unique_ptr<AtspiClient> m_client;
    bool m_tried = false;
};
