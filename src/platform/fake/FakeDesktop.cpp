/*
 * Runs a whole desktop in memory and serves the screen, window tree, input and scroll view
 * interfaces from one shared state. That state is a screen picture placed at m_origin, a window
 * vector kept bottom to top, the pointer, the foreground window and an input log. Window lookups
 * search m_windows by id, and snapshot() turns that stack into WindowNode lists in painting order
 * by walking each parent's children. Input calls all fail when m_inputFails is set and otherwise
 * append to the log. A left press can activate the window under the pointer through a snapshot
 * built without a point map.
 */
#include "platform/fake/FakeDesktop.h"

#include <QPainter>

#include <algorithm>

FakeDesktop::FakeDesktop()
{
    // setMonitors runs first so m_screen already has a 1920 × 1080 picture to fill; m_screen is
    // still empty at that moment, so nothing is copied across.
    setMonitors({QRect(0, 0, 1920, 1080)});
    m_screen.mutableImage().fill(qRgb(128, 128, 128));
}

// The new picture covers the union of all monitors, and the old picture is redrawn at its old
// screen place. For example, monitors (0,0 1920×1080) and (-1280,0 1280×1024) give a box at
// (-1280,0) of 3200×1080, and the old picture lands at (1280,0) inside it.
void FakeDesktop::setMonitors(std::vector<QRect> monitors)
{
    m_monitors = std::move(monitors);
    QRect box;
    for (const QRect &monitor : m_monitors)
        box = box.united(monitor);
    Picture screen(box.width(), box.height(), false, qRgb(0, 0, 0));
    // Nothing to carry over on the first call, and an empty monitor list gives an empty box that
    // cannot be painted.
    if (!m_screen.isEmpty() && !screen.isEmpty()) {
        QPainter painter(&screen.mutableImage());
        painter.drawImage(m_origin - box.topLeft(), m_screen.image());
    }
    m_screen = screen;
    m_origin = box.topLeft();
}

// The monitors are left as they are, so the picture and the monitor list may disagree until
// setMonitors is called again.
void FakeDesktop::setScreen(const Picture &picture, QPoint origin)
{
    m_screen = picture;
    m_screen.setTo24Bit();
    m_origin = origin;
}

int FakeDesktop::findIndex(WindowId id) const
{
    // A null id never matches, so looking up the null parent of a top-level window gives -1;
    // scrollViewAt and topLevelOf rely on this to stop.
    if (!id)
        return -1;
    for (int i = 0; i < int(m_windows.size()); ++i) {
        if (m_windows[i].id == id)
            return i;
    }
    return -1;
}

WindowId FakeDesktop::addWindow(Window window)
{
    // A null or already used id is replaced by a fresh one from m_nextId, so every stored id is
    // unique.
    if (!window.id || findIndex(window.id) >= 0)
        window.id = WindowId(m_nextId++);
    // A parent that is not in the stack is dropped, which makes the window top-level rather than
    // unreachable from snapshot().
    if (window.parent && findIndex(window.parent) < 0)
        window.parent = WindowId();
    m_windows.push_back(window);
    return window.id;
}

WindowId FakeDesktop::addWindow(const QRect &bounds, WindowId parent)
{
    Window window;
    window.bounds = bounds;
    window.parent = parent;
    return addWindow(window);
}

FakeDesktop::Window *FakeDesktop::window(WindowId id)
{
    const int index = findIndex(id);
    return index < 0 ? nullptr : &m_windows[index];
}

void FakeDesktop::removeWindow(WindowId id)
{
    const int index = findIndex(id);
    if (index < 0)
        return;
    // The window is erased before its children are looked up; the ids are collected first because
    // each recursive call erases from m_windows again.
    m_windows.erase(m_windows.begin() + index);
    // Children go with their parent.
    std::vector<WindowId> orphans;
    for (const Window &other : m_windows) {
        if (other.parent == id)
            orphans.push_back(other.id);
    }
    for (WindowId orphan : orphans)
        removeWindow(orphan);
    if (m_foreground == id)
        m_foreground = WindowId();
}

// Moving the window to the end puts it above all its siblings, since snapshot() visits children in
// vector order.
void FakeDesktop::raiseWindow(WindowId id)
{
    const int index = findIndex(id);
    if (index < 0)
        return;
    Window moved = m_windows[index];
    m_windows.erase(m_windows.begin() + index);
    m_windows.push_back(moved);
}

WindowId FakeDesktop::topLevelOf(WindowId id) const
{
    int index = findIndex(id);
    // Follows parent links upward and gives a null id when the id, or any parent on the way, is
    // not in the stack.
    while (index >= 0 && m_windows[index].parent) {
        id = m_windows[index].parent;
        index = findIndex(id);
    }
    return index < 0 ? WindowId() : id;
}

// --- ScreenSource -----------------------------------------------------------------------------

Status FakeDesktop::grab(const QRect &area, Picture &picture)
{
    if (area.isEmpty())
        return Error {QStringLiteral("empty grab area")};
    if (!m_screenReadable)
        return Error {QStringLiteral("the screen cannot be read")};
    // The caller's picture is reused only when its size matches and it has no alpha; otherwise a
    // new one is made, which is empty when the area is too large.
    if (picture.size() != area.size() || picture.hasAlpha())
        picture = Picture(area.width(), area.height());
    if (picture.isEmpty())
        return Error {QStringLiteral("grab area too large")};
    QImage &target = picture.mutableImage();
    // White first, then a Source draw copies the screen pixels as they are, so parts of the area
    // outside the screen picture stay white. For example, area (100,50) with origin (0,0) draws
    // the picture at (-100,-50).
    target.fill(0xffffffffu);
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(m_origin - area.topLeft(), m_screen.image());
    return {};
}

std::optional<CursorImage> FakeDesktop::cursor()
{
    if (!m_cursor)
        return std::nullopt;
    CursorImage cursor = *m_cursor;
    // The position always follows the current pointer, whatever position the scripted cursor
    // holds.
    cursor.position = m_pointer;
    return cursor;
}

std::optional<QRgb> FakeDesktop::pixel(QPoint point)
{
    const QPoint local = point - m_origin;
    if (!m_screen.rect().contains(local))
        return std::nullopt;
    // The alpha byte is forced opaque, whatever the stored pixel holds.
    return m_screen.constRow(local.y())[local.x()] | 0xff000000u;
}

Status FakeDesktop::setPixel(QPoint point, QRgb color)
{
    const QPoint local = point - m_origin;
    if (!m_screen.rect().contains(local))
        return Error {QStringLiteral("pixel outside the screen")};
    m_screen.row(local.y())[local.x()] = color | 0xff000000u;
    return {};
}

// --- WindowTree -------------------------------------------------------------------------------

void FakeDesktop::addSubtree(std::vector<WindowNode> &nodes, int windowIndex, int parentNode,
    const std::vector<WindowId> &exclude) const
{
    const Window &window = m_windows[windowIndex];
    // Returning before the node is pushed also skips every descendant, so children of an unmapped,
    // minimised, empty or excluded window never appear.
    if (!window.mapped || window.minimized || window.bounds.isEmpty())
        return;
    if (std::find(exclude.begin(), exclude.end(), window.id) != exclude.end())
        return;
    WindowNode node;
    node.id = window.id;
    node.parent = parentNode;
    node.bounds = window.bounds;
    // The shape is moved into screen coordinates and cut to the bounds; a parent's region is then
    // taken away too, so a region is always cut to all its ancestors.
    node.region = window.shape ? window.shape->translated(window.bounds.topLeft()).intersected(window.bounds)
                               : QRegion(window.bounds);
    if (parentNode >= 0)
        node.region &= nodes[parentNode].region;
    // Nothing of the window can show (a child wholly outside its parent): it is not visible,
    // and neither is anything it holds.
    if (node.region.isEmpty())
        return;
    // For example, a child at (0,0 200×100) inside a parent region (0,0 150×100) gets a 150×100
    // region and counts as shaped.
    node.shaped = node.region != QRegion(window.bounds);
    node.frameExtents = window.frameExtents;
    node.maximized = window.maximized;
    const int index = int(nodes.size());
    // Children inherit the top-level index from their parent, and a top-level window takes the
    // index it is about to get.
    node.topLevel = parentNode >= 0 ? nodes[parentNode].topLevel : index;
    nodes.push_back(node);
    // Siblings are visited in stack order, bottom to top, after their parent, which gives the
    // painting order WindowSnapshot expects.
    for (int i = 0; i < int(m_windows.size()); ++i) {
        if (m_windows[i].parent == window.id)
            addSubtree(nodes, i, index, exclude);
    }
}

WindowSnapshot FakeDesktop::snapshot(const std::vector<WindowId> &exclude, bool withPointMap)
{
    // Counted on every call; pressButton takes one back for its own internal snapshot.
    ++m_snapshots;
    std::vector<WindowNode> nodes;
    for (int i = 0; i < int(m_windows.size()); ++i) {
        if (!m_windows[i].parent)
            addSubtree(nodes, i, -1, exclude);
    }
    QRect area;
    // An empty area makes the snapshot answer point questions by walking its nodes instead of
    // building a map.
    if (withPointMap)
        area = QRect(m_origin, m_screen.size());
    return WindowSnapshot(std::move(nodes), area);
}

WindowId FakeDesktop::foregroundWindow()
{
    const Window *window = this->window(m_foreground);
    // A foreground id that was removed, unmapped or minimised reads as no window.
    if (!window || !window->mapped || window->minimized)
        return WindowId();
    return m_foreground;
}

bool FakeDesktop::isMinimized(WindowId id)
{
    const Window *window = this->window(id);
    return window && window->minimized;
}

Status FakeDesktop::restore(WindowId id)
{
    Window *window = this->window(id);
    if (!window)
        return Error {QStringLiteral("no such window")};
    window->minimized = false;
    return {};
}

void FakeDesktop::activate(WindowId id)
{
    // Always acts on the top-level window: it is restored, raised and made the foreground, even
    // when a child was asked for.
    const WindowId top = topLevelOf(id);
    if (!top)
        return;
    if (Window *window = this->window(top))
        window->minimized = false;
    raiseWindow(top);
    m_foreground = top;
}

Status FakeDesktop::requestActivation(WindowId id)
{
    // Every request is counted, unknown windows included. When activation is not honoured the call
    // still reports success and changes nothing, as a refusing window manager would.
    ++m_activationRequests;
    if (findIndex(id) < 0)
        return Error {QStringLiteral("no such window")};
    if (m_activationHonoured)
        activate(id);
    return {};
}

Status FakeDesktop::raiseAndFocus(WindowId id)
{
    // Counted and answered in the same way as requestActivation, but switched by m_focusHonoured.
    ++m_focusRequests;
    if (findIndex(id) < 0)
        return Error {QStringLiteral("no such window")};
    if (m_focusHonoured)
        activate(id);
    return {};
}

Status FakeDesktop::stackBelow(WindowId id, WindowId above)
{
    const WindowId top = topLevelOf(id);
    const WindowId sibling = topLevelOf(above);
    if (!top || !sibling)
        return Error{QStringLiteral("no such window")};
    // Both windows share one top-level, so there is nothing to reorder.
    if (top == sibling)
        return {};
    Window moved = m_windows[findIndex(top)];
    m_windows.erase(m_windows.begin() + findIndex(top));
    // The sibling's index is looked up after the erase, because removing a window below it shifts
    // it down by one.
    m_windows.insert(m_windows.begin() + findIndex(sibling), moved);
    return {};
}

// --- InputService -----------------------------------------------------------------------------

Status FakeDesktop::inputStatus() const
{
    if (m_inputFails)
        return Error {QStringLiteral("synthetic input is not available")};
    return {};
}

QPoint FakeDesktop::clampToConfinement(QPoint point) const
{
    // QRect right() and bottom() are inclusive, so the pointer can reach the last pixel row and
    // column of the area.
    if (!m_confinement)
        return point;
    return QPoint(std::clamp(point.x(), m_confinement->left(), m_confinement->right()),
        std::clamp(point.y(), m_confinement->top(), m_confinement->bottom()));
}

Status FakeDesktop::warpPointer(QPoint point)
{
    if (Status status = inputStatus(); !status)
        return status;
    m_pointer = clampToConfinement(point);
    m_inputLog.push_back({InputEvent::Warp, m_pointer});
    return {};
}

Status FakeDesktop::movePointer(QPoint point)
{
    if (Status status = inputStatus(); !status)
        return status;
    m_pointer = clampToConfinement(point);
    m_inputLog.push_back({InputEvent::Move, m_pointer});
    return {};
}

Status FakeDesktop::pressButton(MouseButton button)
{
    if (Status status = inputStatus(); !status)
        return status;
    m_inputLog.push_back({InputEvent::Press, m_pointer, button});
    // The press is logged before any activation, so the log holds it even when it changes the
    // foreground window.
    if (m_clickActivates && button == MouseButton::Left) {
        const WindowId target = snapshot({}, false).windowAt(m_pointer);
        --m_snapshots;
        if (target)
            activate(target);
    }
    return {};
}

Status FakeDesktop::releaseButton(MouseButton button)
{
    if (Status status = inputStatus(); !status)
        return status;
    m_inputLog.push_back({InputEvent::Release, m_pointer, button});
    return {};
}

Status FakeDesktop::wheel(int notches, Qt::Orientation orientation)
{
    if (Status status = inputStatus(); !status)
        return status;
    InputEvent event {InputEvent::Wheel, m_pointer};
    event.notches = notches;
    event.orientation = orientation;
    m_inputLog.push_back(event);
    return {};
}

Status FakeDesktop::sendWheel(WindowId window, QPoint point, int notches, Qt::Orientation orientation)
{
    // Only the window's existence is checked; the point is logged as given and the pointer does
    // not move.
    if (findIndex(window) < 0)
        return Error {QStringLiteral("no such window")};
    InputEvent event {InputEvent::SentWheel, point};
    event.notches = notches;
    event.orientation = orientation;
    event.window = window;
    m_inputLog.push_back(event);
    return {};
}

Status FakeDesktop::confinePointer(const QRect &area, WindowId owner)
{
    if (Status status = inputStatus(); !status)
        return status;
    if (area.isEmpty() || !owner)
        return Error {QStringLiteral("nothing to confine the pointer to")};
    m_confinement = area;
    // The current pointer is pulled into the new area at once, not only on its next move.
    m_pointer = clampToConfinement(m_pointer);
    return {};
}

// --- ScrollViewFinder -------------------------------------------------------------------------

ScrollViewState *FakeDesktop::scrollView(WindowId window)
{
    const auto found = m_scrollViews.find(window.value);
    return found == m_scrollViews.end() ? nullptr : &found->second;
}

namespace {

// Reads the scripted state afresh each time, so a test may move the bars between readings.
class FakeScrollView final : public ScrollView {
public:
    FakeScrollView(FakeDesktop &desktop, WindowId window) : m_desktop(desktop), m_window(window) { }
    // Copies the scripted state at each reading, and gives nothing when no state is set for the
    // window.
    std::optional<ScrollViewState> read() override
    {
        const ScrollViewState *state = m_desktop.scrollView(m_window);
        return state ? std::optional<ScrollViewState>(*state) : std::nullopt;
    }

private:
    FakeDesktop &m_desktop;
    WindowId m_window;
};

} // namespace

std::unique_ptr<ScrollView> FakeDesktop::scrollViewAt(WindowId window, QPoint point)
{
    // The view may be described for the window itself or for any window around it.
    for (int index = findIndex(window); index >= 0; index = findIndex(m_windows[index].parent)) {
        const WindowId id = m_windows[index].id;
        if (const ScrollViewState *state = scrollView(id); state && state->area.contains(point))
            return std::make_unique<FakeScrollView>(*this, id);
    }
    return nullptr;
}
