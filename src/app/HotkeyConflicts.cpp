/*
 * Builds the texts shown when hotkeys cannot be registered, and waits for the desktop to apply a
 * change to its bindings. `hotkeyConflictText` takes the base message from HotkeyRegistrations and
 * adds which desktop holds each key, what that key runs, and whether it can be freed. The freed
 * and restored texts cover the steps that follow. `waitForDesktopGrabs` polls with trial claims
 * and releases each one at once, so none of them stays registered.
 */
#include "app/HotkeyConflicts.h"

#include "app/HotkeyRegistrations.h"
#include "platform/desktop/HotkeyService.h"

#include <QThread>

#include <algorithm>

namespace {

// 40 attempts, 50 ms apart, give a wait of at most about two seconds.
constexpr int WaitAttempts = 40;
constexpr int WaitStepMs = 50;

// The desktops among the holders, named once each: "Openbox", "GNOME 和 Xfce".
QString holderNames(const QList<HeldShortcut> &held)
{
    // Removes duplicates and keeps first-seen order, so holders GNOME, Openbox, GNOME give "GNOME
    // 和 Openbox".
    QStringList names;
    for (const HeldShortcut &shortcut : held) {
        const QString name = desktopDisplayName(shortcut.desktop);
        if (!names.contains(name))
            names << name;
    }
    return names.join(QStringLiteral(" 和 "));
}

} // namespace

QString hotkeyConflictText(const QString &report, const QList<HeldShortcut> &held)
{
    QString text = HotkeyRegistrations::conflictMessage(report);
    // With no known holders, only the unchanged base message is shown.
    if (held.isEmpty())
        return text;
    text += QStringLiteral("\n占用这些快捷键的是桌面 %1:\n").arg(holderNames(held));
    for (const HeldShortcut &shortcut : held) {
        // One indented line per held key, followed by the action it runs when the desktop reported
        // one.
        text += QStringLiteral("    ") + HotkeyText(shortcut.combination.ctrl, shortcut.combination.code);
        if (!shortcut.action.isEmpty())
            text += QStringLiteral("  -->  ") + shortcut.action;
        text += QLatin1Char('\n');
    }
    // The free hint needs only one holder that can be freed; otherwise the user is told to change
    // the keys by hand.
    const bool canFree
        = std::any_of(held.cbegin(), held.cend(), [](const HeldShortcut &s) { return s.canFree; });
    if (canFree) {
        text += QStringLiteral("\n点击 \"%1\" 可以从桌面的快捷键设置中移除它们，以后可以在设置中恢复。\n")
                    .arg(freeShortcutsButtonText(held));
    } else {
        text += QStringLiteral("\n请在桌面的快捷键设置中更改或移除它们。\n");
    }
    return text;
}

QString freeShortcutsButtonText(const QList<HeldShortcut> &held)
{
    // One held key gets the singular caption and anything more the plural, so the hint and the
    // button always match.
    return held.size() == 1 ? QStringLiteral("释放此快捷键") : QStringLiteral("释放这些快捷键");
}

QString shortcutsFreedText(const QList<HeldShortcut> &freed, const QString &reportAfter)
{
    // A report that is not empty means some keys are still refused after freeing, so the conflict
    // message replaces the success text.
    if (!reportAfter.isEmpty())
        return HotkeyRegistrations::conflictMessage(reportAfter);
    return QStringLiteral(
        "已从桌面 %1 释放快捷键，现在可以使用了。\n\n要恢复桌面原来的快捷键，请在设置中点击 "
        "\"恢复桌面快捷键\"。")
        .arg(holderNames(freed));
}

QString shortcutsNotFreedText()
{
    return QStringLiteral("无法释放桌面的快捷键!");
}

QString shortcutsRestoredText()
{
    return QStringLiteral("桌面原来的快捷键已恢复。");
}

QString shortcutsNotRestoredText()
{
    return QStringLiteral("无法恢复桌面原来的快捷键!");
}

bool waitForDesktopGrabs(HotkeyService &service, const QList<HotkeyBinding> &combinations, bool held)
{
    for (int attempt = 0; attempt < WaitAttempts; ++attempt) {
        bool reached = true;
        for (const HotkeyBinding &combination : combinations) {
            // The trial claim uses slot 1's registration name. An identifier above 0 means the
            // combination was free at that moment.
            const int id = service.claim(HotkeyRegistrationName(1), combination.code, combination.ctrl);
            service.release(id);
            // With `held` false every claim must succeed; with `held` true every claim must fail.
            // Every combination is still claimed and released on each attempt, and an empty list
            // is reached on the first pass.
            reached = reached && (id > 0) != held;
        }
        if (reached)
            return true;
        // Blocks the calling thread between attempts.
        QThread::msleep(WaitStepMs);
    }
    return false;
}
