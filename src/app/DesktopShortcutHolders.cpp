/*
 * Finds which of the desktop's own global shortcuts hold given key combinations, frees them, and
 * later puts them back. find reads Openbox's rc.xml or the KDE shortcut file, or asks the
 * gsettings and xfconf-query tools, depending on the session's desktop; KDE entries come back
 * marked as not freeable. free edits each binding out and appends an undo record to a JSON file at
 * m_recordPath, rewriting that file after each change so it matches what has been removed. restore
 * walks the records newest first, undoes each one, drops it from the file, and stops at the first
 * failure; Openbox is told to reconfigure after its file changes.
 */
#include "app/DesktopShortcutHolders.h"

#include "app/Log.h"
#include "common/AtomicFile.h"
#include "common/Folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>

namespace {

// Upper bound, 4 MiB, for every configuration and record file read here; a larger file reads as
// absent.
constexpr qint64 MaxConfigSize = 4 * 1024 * 1024;
// Milliseconds to wait for a desktop tool to start and then to finish; beyond either limit the run
// counts as not finished.
constexpr int ToolStartMs = 5000;
constexpr int ToolFinishMs = 20000;
const QString XfconfChannel = QStringLiteral("xfce4-keyboard-shortcuts");

// The GSettings schemas whose keys hold each desktop's global shortcuts.
QStringList gsettingsSchemas(DesktopKind desktop)
{
    // Desktops without an entry here get an empty list, which makes usesGSettings false for them
    // and findGSettings return nothing.
    switch (desktop) {
    case DesktopKind::Gnome:
        return {QStringLiteral("org.gnome.shell.keybindings"),
            QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"),
            QStringLiteral("org.gnome.desktop.wm.keybindings"),
            QStringLiteral("org.gnome.mutter.keybindings")};
    case DesktopKind::Cinnamon:
        return {QStringLiteral("org.cinnamon.desktop.keybindings.media-keys"),
            QStringLiteral("org.cinnamon.desktop.keybindings.wm")};
    case DesktopKind::Mate:
        return {QStringLiteral("org.mate.SettingsDaemon.plugins.media-keys"),
            QStringLiteral("org.mate.Marco.global-keybindings")};
    default:
        return {};
    }
}

bool usesGSettings(DesktopKind desktop)
{
    return !gsettingsSchemas(desktop).isEmpty();
}

struct ToolRun {
    bool finished = false;
    // Stays -1 when the program never started, which is how such a run shows in runChecked's
    // message.
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs one of the desktop's tools with an argument list and waits for it.
ToolRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(ToolStartMs))
        return run;
    // A crash counts as not finished even when it was quick. Output is read before the kill, so a
    // timed-out run still carries whatever it had printed.
    run.finished = process.waitForFinished(ToolFinishMs) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (!run.finished)
        process.kill();
    return run;
}

Result<QString> runChecked(const QString &program, const QStringList &arguments)
{
    const ToolRun run = runTool(program, arguments);
    // The message names the command line and then stderr, or "exit N" when stderr is empty; for
    // example, "gsettings get a b failed: exit 1".
    if (!run.finished || run.exitCode != 0) {
        return Error {
            QStringLiteral("%1 %2 failed: %3")
                .arg(program, arguments.join(QLatin1Char(' ')),
                    run.errors.isEmpty() ? QStringLiteral("exit %1").arg(run.exitCode) : run.errors)};
    }
    return run.output;
}

QString hashOf(const QByteArray &content)
{
    // SHA-256 in hex, used by restore to tell whether an Openbox file is still exactly as free
    // left it.
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// "schema key" of a GSettings binding.
std::pair<QString, QString> schemaAndKey(const QString &where)
{
    // Splits at the first space: "org.gnome.shell.keybindings screenshot" gives that schema and
    // "screenshot". With no space, indexOf returns -1, and both halves are the whole string.
    const qsizetype space = where.indexOf(QLatin1Char(' '));
    return {where.left(space), where.mid(space + 1)};
}

Result<QString> gsettingsValue(const QString &where)
{
    const auto [schema, key] = schemaAndKey(where);
    Result<QString> value = runChecked(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
    if (!value)
        return value;
    // Trimmed so the tool's trailing newline does not take part in the comparisons with stored
    // values in restore.
    return value->trimmed();
}

Status setGSettingsValue(const QString &where, const QString &value)
{
    const auto [schema, key] = schemaAndKey(where);
    const Result<QString> set
        = runChecked(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value});
    return set ? Status() : Status(set.error());
}

Status reconfigureOpenbox()
{
    const Result<QString> run = runChecked(QStringLiteral("openbox"), {QStringLiteral("--reconfigure")});
    return run ? Status() : Status(run.error());
}

// The remembered bindings: one JSON object each, with what undoing needs besides the binding.
struct FreedRecord {
    HeldShortcut shortcut;
    QJsonObject undo;
};

QJsonObject toJson(const FreedRecord &record)
{
    // The undo fields go in first, so the binding's own fields overwrite any of the same name;
    // "modifiers" stores combination.ctrl.
    QJsonObject object = record.undo;
    object[QStringLiteral("desktop")] = desktopKey(record.shortcut.desktop);
    object[QStringLiteral("where")] = record.shortcut.where;
    object[QStringLiteral("key")] = record.shortcut.keyText;
    object[QStringLiteral("action")] = record.shortcut.action;
    object[QStringLiteral("modifiers")] = record.shortcut.combination.ctrl;
    object[QStringLiteral("code")] = record.shortcut.combination.code;
    return object;
}

FreedRecord fromJson(const QJsonObject &object)
{
    FreedRecord record;
    // Keeps the whole object, binding fields included, as the undo data. Every record read back is
    // freeable, since only freed bindings are stored.
    record.undo = object;
    record.shortcut.desktop = desktopFromKey(object[QStringLiteral("desktop")].toString());
    record.shortcut.where = object[QStringLiteral("where")].toString();
    record.shortcut.keyText = object[QStringLiteral("key")].toString();
    record.shortcut.action = object[QStringLiteral("action")].toString();
    record.shortcut.combination
        = {object[QStringLiteral("modifiers")].toInt(), object[QStringLiteral("code")].toInt()};
    record.shortcut.canFree = true;
    return record;
}

QList<FreedRecord> readRecords(const QString &path)
{
    QList<FreedRecord> records;
    const std::optional<QByteArray> content = readWholeFile(path, MaxConfigSize);
    if (!content)
        return records;
    // Invalid JSON or a non-array yields an empty array, so a damaged file reads as no records,
    // and records naming an unknown desktop are dropped.
    for (const QJsonValue &value : QJsonDocument::fromJson(*content).array()) {
        FreedRecord record = fromJson(value.toObject());
        if (record.shortcut.desktop != DesktopKind::Unknown)
            records.append(record);
    }
    return records;
}

Status writeRecords(const QString &path, const QList<FreedRecord> &records)
{
    // An empty list removes the file rather than writing "[]", so the file exists only while
    // something is freed.
    if (records.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            return Error {QStringLiteral("cannot remove %1").arg(path)};
        return {};
    }
    QJsonArray array;
    for (const FreedRecord &record : records)
        array.append(toJson(record));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeFileAtomically(path, QJsonDocument(array).toJson());
}

bool holds(const std::optional<HotkeyBinding> &combination, const QList<HotkeyBinding> &combinations)
{
    // A key text that does not parse never matches.
    return combination && combinations.contains(*combination);
}

} // namespace

DesktopShortcutHolders::DesktopShortcutHolders(DesktopSession session, QString recordPath)
    : m_session(std::move(session)), m_recordPath(std::move(recordPath))
{
}

DesktopSession DesktopShortcutHolders::currentSession(const QString &windowManagerName)
{
    DesktopSession session;
    session.desktop = identifyDesktop(windowManagerName, qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        qEnvironmentVariable("DESKTOP_SESSION"));
    // Only the desktop and configHome are filled here; systemOpenboxConfig keeps its default.
    session.configHome = GetAppDataFolder();
    return session;
}

QList<HeldShortcut> DesktopShortcutHolders::find(const QList<HotkeyBinding> &combinations) const
{
    // With nothing to look for, no file is read and no tool is run.
    if (combinations.isEmpty())
        return {};
    switch (m_session.desktop) {
    case DesktopKind::Openbox:
        return findOpenbox(combinations);
    case DesktopKind::Xfce:
        return findXfconf(combinations);
    case DesktopKind::Kde:
        return findKde(combinations);
    default:
        return findGSettings(combinations);
    }
}

QString DesktopShortcutHolders::userOpenboxConfig() const
{
    // An empty configHome yields no user path, so findOpenbox falls back to the system file and
    // free refuses Openbox.
    return m_session.configHome.isEmpty() ? QString()
                                          : m_session.configHome + QStringLiteral("/openbox/rc.xml");
}

QList<HeldShortcut> DesktopShortcutHolders::findOpenbox(const QList<HotkeyBinding> &combinations) const
{
    // Openbox reads the user's file when there is one, else the system's.
    QString path = userOpenboxConfig();
    // The binding's `where` is the file actually read, which may be the system file; free later
    // writes to the user path instead.
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = m_session.systemOpenboxConfig;
    const std::optional<QByteArray> content = readWholeFile(path, MaxConfigSize);
    QList<HeldShortcut> held;
    if (!content)
        return held;
    for (const OpenboxKeybind &keybind : openboxKeybinds(*content)) {
        const std::optional<HotkeyBinding> combination = parseOpenboxKey(keybind.key);
        if (holds(combination, combinations))
            held.append({DesktopKind::Openbox, path, keybind.key, keybind.action, *combination, true});
    }
    return held;
}

QList<HeldShortcut> DesktopShortcutHolders::findGSettings(const QList<HotkeyBinding> &combinations) const
{
    QList<HeldShortcut> held;
    for (const QString &schema : gsettingsSchemas(m_session.desktop)) {
        const ToolRun run
            = runTool(QStringLiteral("gsettings"), {QStringLiteral("list-recursively"), schema});
        if (!run.finished || run.exitCode != 0)
            continue;
        // Each line is "schema key value", and the value may contain spaces, as in
        // "org.gnome.shell.keybindings show-screenshot-ui ['Print', '<Super>p']": the first two
        // words give where and action, and the rest is rejoined. A schema whose listing fails is
        // skipped.
        for (const QString &line : run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() < 3)
                continue;
            const QString value = parts.mid(2).join(QLatin1Char(' '));
            for (const QString &accelerator : parseGSettingsStrings(value)) {
                const std::optional<HotkeyBinding> combination = parseAccelerator(accelerator);
                if (holds(combination, combinations)) {
                    held.append({m_session.desktop, parts[0] + QLatin1Char(' ') + parts[1], accelerator,
                        parts[1], *combination, true});
                }
            }
        }
    }
    return held;
}

QList<HeldShortcut> DesktopShortcutHolders::findXfconf(const QList<HotkeyBinding> &combinations) const
{
    QList<HeldShortcut> held;
    const ToolRun run = runTool(QStringLiteral("xfconf-query"),
        {QStringLiteral("-c"), XfconfChannel, QStringLiteral("-l"), QStringLiteral("-v")});
    if (!run.finished || run.exitCode != 0)
        return held;
    // The property path names the accelerator and the property's value is the bound command, kept
    // as the action so restore can recreate the property.
    for (const XfconfProperty &property : parseXfconfListing(run.output)) {
        const QString accelerator = xfconfShortcutAccelerator(property.property);
        const std::optional<HotkeyBinding> combination = parseAccelerator(accelerator);
        if (holds(combination, combinations))
            held.append(
                {DesktopKind::Xfce, property.property, accelerator, property.value, *combination, true});
    }
    return held;
}

QList<HeldShortcut> DesktopShortcutHolders::findKde(const QList<HotkeyBinding> &combinations) const
{
    QList<HeldShortcut> held;
    const QString path = m_session.configHome + QStringLiteral("/kglobalshortcutsrc");
    const std::optional<QByteArray> content = readWholeFile(path, MaxConfigSize);
    // An empty configHome gives no result even if a file was read at the root-relative path. KDE
    // entries are reported with canFree false, so free and restore never touch them.
    if (m_session.configHome.isEmpty() || !content)
        return held;
    for (const KdeShortcut &shortcut : parseKdeGlobalShortcuts(QString::fromUtf8(*content))) {
        if (combinations.contains(shortcut.combination)) {
            held.append({DesktopKind::Kde, shortcut.group + QLatin1Char('/') + shortcut.key,
                HotkeyText(shortcut.combination.ctrl, shortcut.combination.code), shortcut.friendlyName,
                shortcut.combination, false});
        }
    }
    return held;
}

Status DesktopShortcutHolders::free(const QList<HeldShortcut> &shortcuts)
{
    QList<FreedRecord> records = readRecords(m_recordPath);
    Status outcome;

    // Openbox: every binding comes out of one copy of the configuration, written once.
    QList<HeldShortcut> openbox;
    // Openbox bindings are gathered and handled before all others, so their single file write
    // happens first.
    std::copy_if(shortcuts.cbegin(), shortcuts.cend(), std::back_inserter(openbox),
        [](const HeldShortcut &s) { return s.desktop == DesktopKind::Openbox && s.canFree; });
    if (!openbox.isEmpty()) {
        const QString path = userOpenboxConfig();
        // When the user has no rc.xml yet, it is created from the system file's content, leaving
        // the system file untouched.
        const bool createCopy = !path.isEmpty() && !QFileInfo::exists(path);
        const std::optional<QByteArray> original
            = readWholeFile(createCopy ? m_session.systemOpenboxConfig : path, MaxConfigSize);
        if (path.isEmpty() || !original)
            return Error {QStringLiteral("cannot read the openbox configuration")};
        QByteArray content = *original;
        QList<FreedRecord> taken;
        for (const HeldShortcut &shortcut : openbox) {
            // Reparsed on every pass because each removal shifts the byte offsets of the keybinds
            // after it.
            const QList<OpenboxKeybind> keybinds = openboxKeybinds(content);
            const auto found = std::find_if(keybinds.cbegin(), keybinds.cend(), [&](const OpenboxKeybind &k) {
                return k.key == shortcut.keyText && parseOpenboxKey(k.key) == shortcut.combination;
            });
            if (found == keybinds.cend())
                continue;
            FreedRecord record {shortcut, {}};
            record.shortcut.where = path;
            record.undo[QStringLiteral("removed")]
                = QString::fromUtf8(content.mid(found->begin, found->end - found->begin));
            record.undo[QStringLiteral("offset")] = double(found->begin);
            content.remove(found->begin, found->end - found->begin);
            record.undo[QStringLiteral("after")] = hashOf(content);
            // Only the first binding taken from a new copy is marked; restore undoes it last, when
            // the file is back to its starting content.
            record.undo[QStringLiteral("createdCopy")] = createCopy && taken.isEmpty();
            taken.append(record);
        }
        if (!taken.isEmpty()) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            // Order matters: the configuration is written before the records, so a failed write
            // records nothing. A failed reconfigure does not stop the loop below; it becomes the
            // returned status unless a later step fails first.
            if (const Status written = writeFileAtomically(path, content); !written)
                return written;
            records += taken;
            if (const Status saved = writeRecords(m_recordPath, records); !saved)
                return saved;
            if (const Status reconfigured = reconfigureOpenbox(); !reconfigured)
                outcome = reconfigured;
        }
    }

    for (const HeldShortcut &shortcut : shortcuts) {
        if (!shortcut.canFree || shortcut.desktop == DesktopKind::Openbox)
            continue;
        FreedRecord record {shortcut, {}};
        if (usesGSettings(shortcut.desktop)) {
            const Result<QString> before = gsettingsValue(shortcut.where);
            if (!before)
                return before.error();
            // A value not starting with a quote is a list such as ['<Super>p']; a plain string key
            // is set to '' instead, since it holds one accelerator.
            const bool list = !before->startsWith(QLatin1Char('\''));
            QStringList kept = parseGSettingsStrings(*before);
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                           [&](const QString &a) { return parseAccelerator(a) == shortcut.combination; }),
                kept.end());
            if (const Status set
                = setGSettingsValue(shortcut.where, list ? gsettingsStringList(kept) : QStringLiteral("''"));
                !set)
                return set;
            // Read back after setting, because the tool may store the value in a different
            // spelling; restore compares against this text. A failed read stores an empty string.
            const Result<QString> after = gsettingsValue(shortcut.where);
            record.undo[QStringLiteral("before")] = *before;
            record.undo[QStringLiteral("after")] = after ? *after : QString();
        } else if (shortcut.desktop == DesktopKind::Xfce) {
            const Result<QString> removed = runChecked(QStringLiteral("xfconf-query"),
                {QStringLiteral("-c"), XfconfChannel, QStringLiteral("-p"), shortcut.where,
                    QStringLiteral("-r")});
            if (!removed)
                return removed.error();
        } else {
            continue;
        }
        records.append(record);
        // Saved after each change, so an early return still leaves the file listing every binding
        // already freed.
        if (const Status saved = writeRecords(m_recordPath, records); !saved)
            return saved;
    }
    return outcome;
}

QList<HeldShortcut> DesktopShortcutHolders::freed() const
{
    QList<HeldShortcut> shortcuts;
    for (const FreedRecord &record : readRecords(m_recordPath))
        shortcuts.append(record.shortcut);
    return shortcuts;
}

Status DesktopShortcutHolders::restore()
{
    QList<FreedRecord> records = readRecords(m_recordPath);
    bool openboxChanged = false;
    Status outcome;
    // Newest first, matching the order of removal, so an Openbox offset is applied to the content
    // it was taken from.
    while (!records.isEmpty() && outcome) {
        const FreedRecord record = records.constLast();
        const HeldShortcut &shortcut = record.shortcut;
        const QJsonObject &undo = record.undo;
        if (shortcut.desktop == DesktopKind::Openbox) {
            QByteArray content = readWholeFile(shortcut.where, MaxConfigSize).value_or(QByteArray());
            // The file as we left it takes the binding back where it was; a file edited since
            // gets it at the end of its keyboard section.
            qsizetype at = qsizetype(undo[QStringLiteral("offset")].toDouble());
            // The stored offset is used only while the file's hash still matches and the offset
            // lies inside it; otherwise the binding goes at the end of the keyboard section.
            if (hashOf(content) != undo[QStringLiteral("after")].toString() || at > content.size())
                at = openboxKeyboardEnd(content);
            if (at < 0) {
                outcome = Error {QStringLiteral("%1 has no keyboard section").arg(shortcut.where)};
                break;
            }
            content.insert(at, undo[QStringLiteral("removed")].toString().toUtf8());
            const std::optional<QByteArray> system
                = readWholeFile(m_session.systemOpenboxConfig, MaxConfigSize);
            // When the result equals the system file and the user copy was created by free, the
            // copy is deleted so Openbox reads the system file again.
            if (undo[QStringLiteral("createdCopy")].toBool() && system && *system == content) {
                if (!QFile::remove(shortcut.where))
                    outcome = Error {QStringLiteral("cannot remove %1").arg(shortcut.where)};
            } else {
                outcome = writeFileAtomically(shortcut.where, content);
            }
            openboxChanged = true;
        } else if (usesGSettings(shortcut.desktop)) {
            const Result<QString> current = gsettingsValue(shortcut.where);
            if (!current) {
                outcome = current.error();
                break;
            }
            const QString before = undo[QStringLiteral("before")].toString();
            // Equal to the value free left means nobody changed the key since. Reset is tried
            // first, and `before` is written back if the reset or its read-back fails, or if the
            // default differs from it.
            if (*current == undo[QStringLiteral("after")].toString()) {
                // Most keys had their default value: resetting keeps them following the desktop's
                // defaults, as before; a value of the user's own is written back.
                const auto [schema, key] = schemaAndKey(shortcut.where);
                const Result<QString> reset
                    = runChecked(QStringLiteral("gsettings"), {QStringLiteral("reset"), schema, key});
                const Result<QString> value = gsettingsValue(shortcut.where);
                if (!reset || !value || *value != before)
                    outcome = setGSettingsValue(shortcut.where, before);
            } else if (!current->startsWith(QLatin1Char('\''))) {
                // Changed since: our key goes back beside what the user chose.
                QStringList values = parseGSettingsStrings(*current);
                if (!values.contains(shortcut.keyText))
                    values.append(shortcut.keyText);
                outcome = setGSettingsValue(shortcut.where, gsettingsStringList(values));
            } else if (current->size() <= 2) {
                outcome = setGSettingsValue(shortcut.where, before);
            }
        } else if (shortcut.desktop == DesktopKind::Xfce) {
            // Recreates the removed property as a string holding the bound command.
            const Result<QString> set = runChecked(QStringLiteral("xfconf-query"),
                {QStringLiteral("-c"), XfconfChannel, QStringLiteral("-p"), shortcut.where,
                    QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"),
                    QStringLiteral("-s"), shortcut.action});
            outcome = set ? Status() : Status(set.error());
        }
        if (!outcome)
            break;
        // A record leaves the file only after its undo succeeded, so a failure keeps it, and every
        // older one, for the next restore.
        records.removeLast();
        if (const Status saved = writeRecords(m_recordPath, records); !saved)
            outcome = saved;
    }
    if (openboxChanged) {
        // Openbox is reconfigured once at the end; its failure is reported only when nothing
        // earlier failed.
        if (const Status reconfigured = reconfigureOpenbox(); !reconfigured && outcome)
            outcome = reconfigured;
    }
    if (!outcome)
        qCWarning(lcApp, "%ls", qUtf16Printable(outcome.error().message));
    return outcome;
}

QString heldShortcutText(const HeldShortcut &shortcut)
{
    // The desktop's display name, a colon, the key text, then the action in parentheses when there
    // is one.
    QString text = desktopDisplayName(shortcut.desktop) + QStringLiteral(": ") + shortcut.keyText;
    if (!shortcut.action.isEmpty())
        text += QStringLiteral(" (") + shortcut.action + QLatin1Char(')');
    return text;
}
