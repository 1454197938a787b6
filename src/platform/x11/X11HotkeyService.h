#pragma once

#include "platform/desktop/HotkeyService.h"

#include <QByteArray>

#include <memory>

// Hotkeys over X11: each registration is a passive key grab on the root window, made for every
// state of the lock keys (Caps Lock, Num Lock and Scroll Lock where it is a modifier) so that it
// works whatever lights are on. A grab the server refuses because another client holds the
// combination makes the whole registration fail. Grabs follow changes of the keyboard mapping.
//
// Identifiers come from a counter of our own; the X server has no notion of them.
// This header stays free of xcb so the program can create the service without seeing X11.
class X11HotkeyService final : public HotkeyService {
    Q_OBJECT
public:
    // Shares Qt's connection when the application runs on Qt's xcb platform, so hotkey events
    // arrive on the GUI thread with Qt's other events; else opens a connection of its own to
    // $DISPLAY. Null when no X server answers.
    static std::unique_ptr<X11HotkeyService> open();
    // Opens a connection of its own to the named display (empty: $DISPLAY); its events are read
    // through the event loop of the calling thread.
    static std::unique_ptr<X11HotkeyService> connect(const QByteArray &displayName = {});
    ~X11HotkeyService() override;

    int claim(const QString &name, int virtualKey, int modifiers) override;
    void release(int identifier) override;
    QString windowManagerName() const override;

    bool usesQtConnection() const;

signals:
    // The keyboard mapping changed and the registrations have been grabbed again under it.
    void keyboardMappingChanged();

private:
    struct Private;
    explicit X11HotkeyService(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
