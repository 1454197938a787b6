/*
 * Finds the web document under a screen point in a given process and exposes it as a WebPage.
 * pageAt() connects lazily through client(), maps the process to its accessible application, asks
 * it for its attributes, then polls documentAt() every 100 ms until a document is found or the
 * deadline passes. AtspiWebPage holds a reference to the client, so the AtspiWebPages object must
 * outlive the pages it returns. scrollElementTo() indexes the elements stored by the last layout()
 * call, so layout() must run first.
 */
#include "platform/atspi/AtspiWebPages.h"

#include "platform/atspi/AtspiClient.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcWebPages, "quorbel.atspi.pages")

namespace {

// Chromium shows its pages' content a moment after a client first asked it something.
constexpr int PageAppearsMs = 3000;
constexpr int DeepestAncestor = 64;
// Long pages have hundreds of top-level elements; the first ones tell where the page stands.
constexpr std::size_t MostElements = 40;

class AtspiWebPage final : public WebPage {
public:
    AtspiWebPage(AtspiClient &client, Accessible document) : m_client(client), m_document(std::move(document)) { }

    std::optional<WebPageLayout> layout() override
    {
        const std::optional<QRect> document = m_client.extents(m_document);
        if (!document)
            return std::nullopt;
        WebPageLayout layout {*document, {}};
        m_elements = m_client.children(m_document);
        if (m_elements.size() > MostElements)
            m_elements.resize(MostElements);
        // An element whose extents cannot be read gets an empty QRect, so indices in the layout
        // stay aligned with m_elements.
        for (const Accessible &element : m_elements)
            layout.elements.push_back(m_client.extents(element).value_or(QRect()));
        return layout;
    }
    bool scrollElementTo(std::size_t index, QPoint point) override
    {
        // Indices refer to the last layout(); before any layout, or out of range, the answer is
        // false.
        return index < m_elements.size() && m_client.scrollToPoint(m_elements[index], point);
    }

private:
    AtspiClient &m_client;
    Accessible m_document;
    std::vector<Accessible> m_elements;
};

// The web document at `point` in the application's windows: the accessible there or one of its
// ancestors.
Accessible documentAt(AtspiClient &client, const Accessible &application, QPoint point)
{
    Accessible object = client.deepestAccessibleAtPoint(application, point);
    // The climb stops at the application itself, which is never a web document.
    for (int depth = 0; depth < DeepestAncestor && !object.isNull() && !(object == application); ++depth) {
        if (client.role(object) == AccessibleRole::DocumentWeb)
            return object;
        object = client.parent(object);
    }
    return {};
}

} // namespace

AtspiWebPages::AtspiWebPages() = default;
AtspiWebPages::~AtspiWebPages() = default;

AtspiClient *AtspiWebPages::client()
{
    if (!m_tried) {
        // Set before the attempt, so a failed connection is never retried and every later pageAt()
        // returns nullptr at once.
        m_tried = true;
        Result<std::unique_ptr<AtspiClient>> connected = AtspiClient::connect();
        if (connected)
            m_client = std::move(connected).value();
        else
            qCInfo(lcWebPages) << "no accessibility bus:" << connected.error().message;
    }
    return m_client.get();
}

std::unique_ptr<WebPage> AtspiWebPages::pageAt(qint64 processId, QPoint point)
{
    AtspiClient *bus = client();
    if (!bus)
        return nullptr;
    const Accessible application = bus->applicationForProcess(processId);
    if (application.isNull())
        return nullptr;
    // Chromium fills in its pages once a client has asked its application something.
    (void)bus->attributes(application);
    const std::optional<QString> toolkit = bus->name(application);
    const bool mayAppear = toolkit && toolkit->contains(QStringLiteral("Chrom"));
    // A zero deadline has already expired, so applications whose name does not match get a single
    // attempt.
    const QDeadlineTimer deadline(mayAppear ? PageAppearsMs : 0);
    while (true) {
        const Accessible document = documentAt(*bus, application, point);
        if (!document.isNull())
            return std::make_unique<AtspiWebPage>(*bus, document);
        if (deadline.hasExpired())
            break;
        // Blocks the calling thread between attempts, up to the deadline.
        QThread::msleep(100);
    }
    qCInfo(lcWebPages) << "no web page at" << point << "in process" << processId;
    return nullptr;
}
