/*
 * Turns the desktops' own binding notations into our HotkeyBinding combinations without running
 * anything. Small name tables searched by lookUp map session and window-manager names to a
 * DesktopKind, and modifier words to our bits; virtualKeyFromKeyName, through combination, then
 * turns the last key name into a key code. Openbox's rc.xml is read by XmlScanner, a forward tag
 * reader that keeps byte offsets, and scanKeyboard walks its tags once to collect the top-level
 * keybinds and the place where </keyboard> begins. GSettings values, xfconf listings and
 * kglobalshortcutsrc text are parsed by line or by character, and any binding whose key or
 * modifier we cannot express is dropped.
 */
#include "app/DesktopShortcuts.h"

#include "platform/desktop/HotkeyService.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace {

// One row per known desktop: its enum value, the stored word that desktopKey and desktopFromKey
// use, and the name shown in messages.
struct DesktopRow {
    DesktopKind desktop;
    const char *key;
    const char *displayName;
};

constexpr std::array<DesktopRow, 6> Desktops {{
    {DesktopKind::Openbox, "openbox", "Openbox"},
    {DesktopKind::Gnome, "gnome", "GNOME"},
    {DesktopKind::Cinnamon, "cinnamon", "Cinnamon"},
    {DesktopKind::Mate, "mate", "MATE"},
    {DesktopKind::Xfce, "xfce", "Xfce"},
    {DesktopKind::Kde, "kde", "KDE Plasma"},
}};

// Linear search of Desktops; null for DesktopKind::Unknown, which has no row, and callers turn
// that into an empty string.
const DesktopRow *desktopRow(DesktopKind desktop)
{
    for (const DesktopRow &row : Desktops) {
        if (row.desktop == desktop)
            return &row;
    }
    return nullptr;
}

// The value a table gives a word; nothing for words it does not hold.
template <typename T, std::size_t N>
std::optional<T> lookUp(const std::array<std::pair<const char *, T>, N> &table, QStringView word,
    Qt::CaseSensitivity caseSensitivity = Qt::CaseInsensitive)
{
    // The first row whose text equals the word wins; the comparison ignores case unless the caller
    // asks otherwise, so "GNOME" finds the "gnome" row.
    for (const auto &[text, value] : table) {
        if (word.compare(QLatin1String(text), caseSensitivity) == 0)
            return value;
    }
    return std::nullopt;
}

// The desktop a session or window-manager name stands for.
DesktopKind desktopFromName(const QString &name)
{
    static const std::array<std::pair<const char *, DesktopKind>, 16> names {{
        {"gnome", DesktopKind::Gnome},
        {"gnome-xorg", DesktopKind::Gnome},
        {"gnome shell", DesktopKind::Gnome},
        {"mutter", DesktopKind::Gnome},
        {"x-cinnamon", DesktopKind::Cinnamon},
        {"cinnamon", DesktopKind::Cinnamon},
        {"mutter (muffin)", DesktopKind::Cinnamon},
        {"mate", DesktopKind::Mate},
        {"metacity (marco)", DesktopKind::Mate},
        {"marco", DesktopKind::Mate},
        {"xfce", DesktopKind::Xfce},
        {"xfwm4", DesktopKind::Xfce},
        {"kde", DesktopKind::Kde},
        {"plasma", DesktopKind::Kde},
        {"kwin", DesktopKind::Kde},
        {"openbox", DesktopKind::Openbox},
    }};
    // The name is trimmed first, so surrounding blanks or a line break still match; words the
    // table lacks, such as "ubuntu", give Unknown.
    return lookUp(names, QStringView(name).trimmed()).value_or(DesktopKind::Unknown);
}

// Modifier words of accelerators and key sequences, in our bits; -1 for modifiers our hotkeys
// cannot express (Meta, Hyper and the like).
int modifierBit(QStringView word)
{
    static const std::array<std::pair<const char *, int>, 13> words {{
        {"shift", HotkeyService::HotkeyShift},
        {"control", HotkeyService::HotkeyCtrl},
        {"ctrl", HotkeyService::HotkeyCtrl},
        {"ctl", HotkeyService::HotkeyCtrl},
        {"primary", HotkeyService::HotkeyCtrl},
        {"alt", HotkeyService::HotkeyAlt},
        {"mod1", HotkeyService::HotkeyAlt},
        {"super", HotkeyService::HotkeyWin},
        {"mod4", HotkeyService::HotkeyWin},
        {"win", HotkeyService::HotkeyWin},
        {"meta", -1},
        {"hyper", -1},
        {"release", -1},
    }};
    // Words missing from the table also give -1, so callers treat an unknown modifier exactly like
    // Meta and drop the whole binding.
    return lookUp(words, word).value_or(-1);
}

// Fails when virtualKeyFromKeyName does not know the key, so a binding on a name like "Return"
// never counts as holding one of our combinations.
std::optional<HotkeyBinding> combination(int modifiers, QStringView keyName)
{
    const int key = virtualKeyFromKeyName(keyName);
    if (key == 0)
        return std::nullopt;
    return HotkeyBinding {modifiers, key};
}

// &amp; is replaced last, so an escaped entity such as "&amp;lt;" ends as the text "&lt;" and is
// not decoded a second time into "<".
QString decodeXmlText(QByteArray text)
{
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
    text.replace("&amp;", "&");
    return QString::fromUtf8(text).trimmed();
}

// A small forward reader of rc.xml: enough XML to find elements, skipping comments, CDATA and
// processing instructions, without building a tree (the file is edited by byte offsets).
class XmlScanner {
public:
    // Keeps a reference, not a copy: the byte array must outlive the scanner, which holds for
    // scanKeyboard because it scans its own argument.
    explicit XmlScanner(const QByteArray &text) : m_text(text) { }

    // begin is the offset of '<' and end the offset just past '>', so mid(begin, end - begin) is
    // the whole tag; attributes is the raw text after the name, without a self-closing slash.
    struct Tag {
        QByteArray name;
        QByteArray attributes;
        qsizetype begin = 0;
        qsizetype end = 0;
        bool closing = false;
        bool selfClosing = false;
    };

    // The next tag from the current position; nothing at the end of the text.
    std::optional<Tag> next()
    {
        // Each pass finds the next '<'; comments, CDATA, processing instructions and declarations
        // move m_position past themselves and the search starts again.
        while (true) {
            const qsizetype open = m_text.indexOf('<', m_position);
            if (open < 0)
                return std::nullopt;
            // The specific forms are tried before the general "<!", so a '>' inside a comment or
            // CDATA section does not end it early.
            if (skip(open, "<!--", "-->") || skip(open, "<![CDATA[", "]]>") || skip(open, "<?", "?>")
                || skip(open, "<!", ">"))
                continue;
            Tag tag;
            tag.begin = open;
            qsizetype at = open + 1;
            if (at < m_text.size() && m_text[at] == '/') {
                tag.closing = true;
                ++at;
            }
            const qsizetype nameStart = at;
            while (at < m_text.size() && !isSpace(m_text[at]) && m_text[at] != '>' && m_text[at] != '/')
                ++at;
            tag.name = m_text.mid(nameStart, at - nameStart);
            const qsizetype attributesStart = at;
            char quote = 0;
            // Quotes are tracked so that a '>' inside an attribute value, as in command="a>b",
            // does not end the tag.
            while (at < m_text.size() && (quote || m_text[at] != '>')) {
                if (quote && m_text[at] == quote)
                    quote = 0;
                else if (!quote && (m_text[at] == '"' || m_text[at] == '\''))
                    quote = m_text[at];
                ++at;
            }
            // A tag still open at the end of the text ends the scan instead of yielding a partial
            // tag.
            if (at >= m_text.size())
                return std::nullopt;
            // Example: for <keybind key="A-Print"/> the byte before '>' is '/', so the tag is
            // self-closing and its attributes stop before that slash.
            tag.selfClosing = m_text[at - 1] == '/';
            tag.attributes = m_text.mid(attributesStart, at - attributesStart - (tag.selfClosing ? 1 : 0));
            tag.end = at + 1;
            m_position = tag.end;
            return tag;
        }
    }

    // The text from the current position up to the next tag.
    QByteArray textUntilTag() const
    {
        // The text is returned raw; callers decode entities with decodeXmlText.
        const qsizetype open = m_text.indexOf('<', m_position);
        return m_text.mid(m_position, (open < 0 ? m_text.size() : open) - m_position);
    }

    static QString attribute(const QByteArray &attributes, const char *name)
    {
        // The name must begin the attribute text or follow a blank, so asking for "key" does not
        // match inside "hotkey"; only one of the two groups captures, so joining them yields the
        // value whichever quote was used.
        const QRegularExpression pattern(
            QStringLiteral("(?:^|\\s)%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')").arg(QLatin1String(name)));
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(attributes));
        if (!match.hasMatch())
            return {};
        return decodeXmlText((match.captured(1) + match.captured(2)).toUtf8());
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    bool skip(qsizetype open, const char *start, const char *stop)
    {
        // Only applies when the text at `open` begins with `start`; an unterminated construct
        // moves the position to the end of the text, so next() then finds no more tags.
        if (!m_text.mid(open).startsWith(start))
            return false;
        const qsizetype close = m_text.indexOf(stop, open + qsizetype(qstrlen(start)));
        m_position = close < 0 ? m_text.size() : close + qsizetype(qstrlen(stop));
        return true;
    }

    const QByteArray &m_text;
    qsizetype m_position = 0;
};

// The start of the line when only blanks stand before `at` on it, else `at`.
qsizetype widenToLineStart(const QByteArray &text, qsizetype at)
{
    // Example: in "\n    <keybind" with '<' at offset 5, the four blanks lead back to offset 1,
    // which follows '\n', so 1 is returned; in "x <keybind" the offset of '<' is kept.
    qsizetype start = at;
    while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t'))
        --start;
    return start == 0 || text[start - 1] == '\n' ? start : at;
}

// Past the line break when only blanks follow `at` on its line, else `at`.
qsizetype widenToLineEnd(const QByteArray &text, qsizetype at)
{
    // Trailing blanks and a carriage return are passed over and the '\n' is included; text ending
    // in blanks widens to its end, so cutting [begin, end) removes the whole line without leaving
    // an empty one.
    qsizetype end = at;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t' || text[end] == '\r'))
        ++end;
    if (end < text.size() && text[end] == '\n')
        return end + 1;
    return end == text.size() ? end : at;
}

// keyboardEnd stays -1 unless a closing </keyboard> follows the opening one.
struct KeyboardScan {
    QList<OpenboxKeybind> keybinds;
    qsizetype keyboardEnd = -1;
};

KeyboardScan scanKeyboard(const QByteArray &rcXml)
{
    KeyboardScan scan;
    XmlScanner scanner(rcXml);
    // depth counts the open <keybind> elements, so the nested bindings of a key chain stay inside
    // their top-level binding and are not listed on their own.
    bool inKeyboard = false;
    int depth = 0;
    OpenboxKeybind current;
    bool haveCommand = false;
    while (const std::optional<XmlScanner::Tag> tag = scanner.next()) {
        if (!inKeyboard) {
            // Tags before the first opening <keyboard> are ignored; a self-closing <keyboard/>
            // holds no bindings and does not start the section.
            inKeyboard = tag->name == "keyboard" && !tag->closing && !tag->selfClosing;
            continue;
        }
        if (tag->name == "keyboard" && tag->closing) {
            // Only the first section is read: the scan stops here, and later tags, even another
            // <keyboard> section, are never looked at.
            scan.keyboardEnd = widenToLineStart(rcXml, tag->begin);
            break;
        }
        if (tag->name == "keybind") {
            if (tag->closing) {
                // A stray closing tag at depth 0 is ignored; only the one that brings depth back
                // to 0 completes a top-level binding.
                if (depth > 0 && --depth == 0) {
                    current.end = widenToLineEnd(rcXml, tag->end);
                    scan.keybinds.append(current);
                }
                continue;
            }
            // A new top-level binding resets the action and the command flag, while a nested
            // <keybind> only adds depth and keeps collecting into the outer one.
            if (depth == 0) {
                current = {XmlScanner::attribute(tag->attributes, "key"), {},
                    widenToLineStart(rcXml, tag->begin), 0};
                haveCommand = false;
                if (tag->selfClosing) {
                    current.end = widenToLineEnd(rcXml, tag->end);
                    scan.keybinds.append(current);
                    continue;
                }
            }
            if (!tag->selfClosing)
                ++depth;
            continue;
        }
        if (depth >= 1 && !tag->closing) {
            // Example: <action name="Execute"><command>scrot -s</command></action> first sets the
            // action to "Execute" from the name, then the command replaces it because no command
            // was taken yet; a second command does not replace the first.
            if ((tag->name == "command" || tag->name == "execute") && !tag->selfClosing) {
                const QString command = decodeXmlText(scanner.textUntilTag());
                if (!command.isEmpty() && !haveCommand) {
                    current.action = command;
                    haveCommand = true;
                }
            } else if (tag->name == "action" && current.action.isEmpty()) {
                current.action = XmlScanner::attribute(tag->attributes, "name");
            }
        }
    }
    return scan;
}

} // namespace

// Unknown, having no row, gives an empty name; desktopKey below does the same.
QString desktopDisplayName(DesktopKind desktop)
{
    const DesktopRow *row = desktopRow(desktop);
    return row ? QLatin1String(row->displayName) : QString();
}

QString desktopKey(DesktopKind desktop)
{
    const DesktopRow *row = desktopRow(desktop);
    return row ? QLatin1String(row->key) : QString();
}

// Exact, case-sensitive match against the stored words, unlike desktopFromName; anything else, an
// empty key included, gives Unknown.
DesktopKind desktopFromKey(const QString &key)
{
    for (const DesktopRow &row : Desktops) {
        if (key == QLatin1String(row.key))
            return row.desktop;
    }
    return DesktopKind::Unknown;
}

DesktopKind identifyDesktop(
    const QString &windowManagerName, const QString &currentDesktop, const QString &desktopSession)
{
    // Example: "ubuntu:GNOME" skips "ubuntu", which no table holds, and returns Gnome; the first
    // known entry wins, and the window-manager name is used only when neither variable names a
    // known desktop.
    for (const QString &name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (const DesktopKind desktop = desktopFromName(name); desktop != DesktopKind::Unknown)
            return desktop;
    }
    if (const DesktopKind desktop = desktopFromName(desktopSession); desktop != DesktopKind::Unknown)
        return desktop;
    return desktopFromName(windowManagerName);
}

int virtualKeyFromKeyName(QStringView name)
{
    if (name.isEmpty())
        return 0;
    // A single character must be a letter or digit; it is upper-cased, so "a" and "A" both give
    // the code of 'A', and any other single character gives 0.
    if (name.size() == 1) {
        const QChar c = name[0].toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return c.unicode();
        return 0;
    }
    if (name.compare(QLatin1String("Print"), Qt::CaseInsensitive) == 0)
        return 44;
    // Example: "F5" gives number 5 and 111 + 5 = 116; "F0", "F17" and "Fx" fail the range or the
    // conversion and give 0, and names longer than three characters never get here.
    if (name.size() <= 3 && name[0].toUpper() == QLatin1Char('F')) {
        bool ok = false;
        const int number = name.mid(1).toInt(&ok);
        if (ok && number >= 1 && number <= 16)
            return 111 + number;
    }
    return 0;
}

std::optional<HotkeyBinding> parseOpenboxKey(QStringView key)
{
    // Only the first space-separated key of a chain is parsed, so "C-a b" is read as "C-a".
    const QStringView first = key.trimmed().split(QLatin1Char(' ')).front();
    const QList<QStringView> parts = first.split(QLatin1Char('-'));
    int modifiers = 0;
    // Every part but the last is a modifier letter, matched with case: "C-S-a" splits into C, S
    // and a, giving Ctrl | Shift on the key 'A', while an unknown prefix rejects the whole key.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        static const std::array<std::pair<const char *, int>, 6> letters {{
            {"S", HotkeyService::HotkeyShift},
            {"C", HotkeyService::HotkeyCtrl},
            {"A", HotkeyService::HotkeyAlt},
            {"W", HotkeyService::HotkeyWin},
            {"Mod1", HotkeyService::HotkeyAlt},
            {"Mod4", HotkeyService::HotkeyWin},
        }};
        const std::optional<int> bit = lookUp(letters, parts[i], Qt::CaseSensitive);
        if (!bit)
            return std::nullopt;
        modifiers |= *bit;
    }
    return combination(modifiers, parts.back());
}

std::optional<HotkeyBinding> parseAccelerator(QStringView accelerator)
{
    int modifiers = 0;
    QStringView rest = accelerator.trimmed();
    // Each leading <...> is one modifier: "<Primary><Shift>a" gives Ctrl, then Shift, then the key
    // "a"; an unclosed bracket or a modifier without a bit, such as "<Meta>", fails the whole
    // accelerator.
    while (rest.startsWith(QLatin1Char('<'))) {
        const qsizetype close = rest.indexOf(QLatin1Char('>'));
        if (close < 0)
            return std::nullopt;
        const int bit = modifierBit(rest.mid(1, close - 1));
        if (bit < 0)
            return std::nullopt;
        modifiers |= bit;
        rest = rest.mid(close + 1);
    }
    return combination(modifiers, rest);
}

QList<OpenboxKeybind> openboxKeybinds(const QByteArray &rcXml)
{
    return scanKeyboard(rcXml).keybinds;
}

// Runs the same full scan as openboxKeybinds and keeps only the insertion point, so a caller
// needing both scans the file twice.
qsizetype openboxKeyboardEnd(const QByteArray &rcXml)
{
    return scanKeyboard(rcXml).keyboardEnd;
}

QStringList parseGSettingsStrings(const QString &value)
{
    QStringList strings;
    qsizetype at = 0;
    // Characters outside quotes, such as '[', ',' and the "@as" of an empty list, are skipped, so
    // "@as []" yields no strings and "'Print'" yields one.
    while (at < value.size()) {
        const QChar quote = value[at];
        if (quote != QLatin1Char('\'') && quote != QLatin1Char('"')) {
            ++at;
            continue;
        }
        QString text;
        for (++at; at < value.size() && value[at] != quote; ++at) {
            // A backslash takes the next character literally, so an escaped quote does not end the
            // string; the closing quote is then stepped over below.
            if (value[at] == QLatin1Char('\\') && at + 1 < value.size())
                ++at;
            text += value[at];
        }
        ++at;
        strings << text;
    }
    return strings;
}

QString gsettingsStringList(const QStringList &values)
{
    QStringList quoted;
    // Backslashes are doubled before quotes are escaped, so the backslash put in front of a quote
    // is not doubled again; it's becomes 'it\'s', which parseGSettingsStrings reads back as it's.
    for (QString value : values) {
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\''), QLatin1String("\\'"));
        quoted << QLatin1Char('\'') + value + QLatin1Char('\'');
    }
    // An empty list is written with its type, "@as []", the form gsettings itself prints for one.
    return quoted.isEmpty() ? QStringLiteral("@as []")
                            : QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}

QList<XfconfProperty> parseXfconfListing(const QString &listing)
{
    // A property path starting with '/', then optionally blanks and a value; lines not starting
    // with '/' are dropped, and a property without a value gets an empty value.
    static const QRegularExpression line(QStringLiteral("^(/\\S+)(?:\\s+(.*))?$"));
    QList<XfconfProperty> properties;
    for (const QString &text : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            properties.append({match.captured(1), match.captured(2).trimmed()});
    }
    return properties;
}

QString xfconfShortcutAccelerator(const QString &property)
{
    // The first matching prefix decides: "/commands/custom/<Alt>Print" gives "<Alt>Print", while
    // the "override" entry and properties outside both prefixes give an empty string.
    for (const char *prefix : {"/commands/custom/", "/xfwm4/custom/"}) {
        if (property.startsWith(QLatin1String(prefix))) {
            const QString accelerator = property.mid(qsizetype(qstrlen(prefix)));
            return accelerator == QLatin1String("override") ? QString() : accelerator;
        }
    }
    return {};
}

QList<KdeShortcut> parseKdeGlobalShortcuts(const QString &text)
{
    QList<KdeShortcut> shortcuts;
    QString group;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            group = line.mid(1, line.lastIndexOf(QLatin1Char(']')) - 1);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines without a key before '=' and comment lines are skipped.
        if (equals <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.left(equals).trimmed();
        const QStringList fields = line.mid(equals + 1).split(QLatin1Char(','));
        // A value needs the active, default and friendly-name fields; the friendly name may itself
        // hold commas, so every field from the third on is joined back.
        if (fields.size() < 3)
            continue;
        const QString friendlyName = fields.mid(2).join(QLatin1Char(','));
        QString active = fields[0];
        // Several active keys are separated by the two characters backslash and t in the text;
        // they become a real tab before splitting, so "Print\tMeta+Shift+S" gives two sequences.
        active.replace(QLatin1String("\\t"), QLatin1String("\t"));
        for (const QString &sequence : active.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
            const QStringList parts = sequence.split(QLatin1Char('+'));
            int modifiers = 0;
            // "Meta" is checked first because modifierBit gives -1 for it while here it means our
            // Win bit; any other modifier without a bit sets modifiers to -1, which ends the loop
            // and drops this sequence.
            for (qsizetype i = 0; i + 1 < parts.size() && modifiers >= 0; ++i) {
                const int bit
                    = parts[i] == QLatin1String("Meta") ? HotkeyService::HotkeyWin : modifierBit(parts[i]);
                modifiers = bit < 0 ? -1 : modifiers | bit;
            }
            if (modifiers < 0)
                continue;
            // Key names our hotkeys do not use, such as "none", give no combination and are left
            // out.
            if (const std::optional<HotkeyBinding> combo = combination(modifiers, parts.back()))
                shortcuts.append({group, key, friendlyName, *combo});
        }
    }
    return shortcuts;
}
