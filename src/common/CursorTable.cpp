/*
 * A process-wide table of cursors under fixed numbers; set replaces or removes an entry, and
 * cursor falls back to the arrow.
 */
#include "common/CursorTable.h"

#include <map>

namespace CursorTable {

namespace {
std::map<int, QCursor> &table()
{
    // Built on first use, so the table exists whenever any function here asks for it.
    static std::map<int, QCursor> cursors;
    return cursors;
}
} // namespace

void set(int number, const std::optional<QCursor> &cursor)
{
    if (cursor)
        table().insert_or_assign(number, *cursor);
    else
        table().erase(number);
}

QCursor cursor(int number)
{
    const auto found = table().find(number);
    return found != table().end() ? found->second : QCursor(Qt::ArrowCursor);
}

bool has(int number)
{
    return table().count(number) > 0;
}

} // namespace CursorTable
