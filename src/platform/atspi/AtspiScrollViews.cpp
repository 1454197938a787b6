#include "platform/atspi/AtspiScrollViews.h"

#include "platform/atspi/AtspiClient.h"

#include <QDeadlineTimer>

#include <cmath>

namespace {

// A program that answers slowly (or not at all) must not hold the capture up for long: the
// search gives up after this, and the capture goes on as if nothing were known.
constexpr int SearchBudgetMs = 3000;
constexpr int AncestorLimit = 32;

struct FoundBar {
    Accessible object;
    Qt::Orientation orientation;
};

struct FoundView {
    Accessible pane;
    std::vector<FoundBar> bars;
};

std::optional<ScrollBarState> readBar(AtspiClient &client, const Accessible &bar)
{
    const auto states = client.states(bar);
    if (!states || !states->has(AccessibleState::Showing))
        return std::nullopt;
    const auto extents = client.extents(bar);
    if (!extents || extents->isEmpty())
        return std::nullopt;
    ScrollBarState state;
    state.extents = *extents;
    if (const auto value = client.value(bar); value && value->maximum >= value->minimum) {
        state.position = int(std::lround(value->current - value->minimum));
        state.range = int(std::lround(value->maximum - value->minimum));
    }
    return state;
}

class AtspiScrollView final : public ScrollView {
public:
    AtspiScrollView(std::shared_ptr<AtspiClient> client, FoundView found)
        : m_client(std::move(client)), m_found(std::move(found))
    {
    }

    std::optional<ScrollViewState> read() override
    {
        const auto area = m_client->extents(m_found.pane);
        if (!area)
            return std::nullopt;
        ScrollViewState state;
        state.area = *area;
        for (const FoundBar &bar : m_found.bars) {
            auto &slot = bar.orientation == Qt::Vertical ? state.vertical : state.horizontal;
            if (!slot)
                slot = readBar(*m_client, bar.object);
        }
        return state;
    }

private:
    std::shared_ptr<AtspiClient> m_client;
    FoundView m_found;
};

std::optional<FoundBar> asScrollBar(AtspiClient &client, const Accessible &object)
{
    if (client.role(object) != AccessibleRole::ScrollBar)
        return std::nullopt;
    const auto states = client.states(object);
    Qt::Orientation orientation = Qt::Vertical;
    if (states && states->has(AccessibleState::Horizontal)) {
        orientation = Qt::Horizontal;
    } else if (!(states && states->has(AccessibleState::Vertical))) {
        const auto extents = client.extents(object);
        orientation = extents && extents->width() > extents->height() ? Qt::Horizontal : Qt::Vertical;
    }
    return FoundBar {object, orientation};
}

// The scroll bars of `object`: among its children (GTK), or alone inside a child that holds
// nothing else (Qt puts each bar of a scroll area in a container of its own). A bar deeper down
// belongs to another view.
std::vector<FoundBar> scrollBarsOf(
    AtspiClient &client, const Accessible &object, const QDeadlineTimer &deadline)
{
    std::vector<FoundBar> bars;
    for (const Accessible &child : client.children(object)) {
        if (deadline.hasExpired())
            break;
        if (auto bar = asScrollBar(client, child)) {
            bars.push_back(*bar);
            continue;
        }
        const std::vector<Accessible> inner = client.children(child);
        std::vector<FoundBar> contained;
        for (const Accessible &grandchild : inner) {
            auto bar = asScrollBar(client, grandchild);
            if (!bar)
                break;
            contained.push_back(*bar);
        }
        if (!inner.empty() && contained.size() == inner.size())
            bars.insert(bars.end(), contained.begin(), contained.end());
    }
    return bars;
}

} // namespace

AtspiScrollViewFinder::AtspiScrollViewFinder(WindowTree &windows) : m_windows(windows) { }

AtspiScrollViewFinder::~AtspiScrollViewFinder() = default;

std::unique_ptr<ScrollView> AtspiScrollViewFinder::scrollViewAt(WindowId window, QPoint point)
{
    const std::optional<qint64> pid = m_windows.processId(window);
    if (!pid)
        return nullptr;
    if (!m_client) {
        auto connected = AtspiClient::connect();
        if (!connected)
            return nullptr;
        m_client = std::move(connected).value();
    }
    AtspiClient &client = *m_client;
    const QDeadlineTimer deadline(SearchBudgetMs);
    const Accessible application = client.applicationForProcess(*pid);
    Accessible object = client.deepestAccessibleAtPoint(application, point);
    // The nearest ancestor that holds scroll bars (GTK's scroll pane, Qt's scroll area); a
    // scroll pane without bars showing is a view that does not scroll now.
    for (int depth = 0; depth < AncestorLimit && !object.isNull() && !deadline.hasExpired(); ++depth) {
        std::vector<FoundBar> bars = scrollBarsOf(client, object, deadline);
        if (!bars.empty() || client.role(object) == AccessibleRole::ScrollPane)
            return std::make_unique<AtspiScrollView>(m_client, FoundView {object, std::move(bars)});
        object = client.parent(object);
    }
    return nullptr;
}
