#pragma once

// Whether the program is in the middle of a long task (a capture, a screen tool, a panel dialog,
// a save or print from the editor): hotkeys are refused or dropped, the tray brings the task's
// window forward and the memory trim waits. The application owns the one flag and hands it to
// the parts that start such tasks.
class BusyFlag {
public:
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

private:
    bool m_busy = false;
};

// Sets the flag for a scope and puts back what it was, however the scope is left: a task started
// from inside another leaves the outer one busy.
class BusyScope {
public:
    explicit BusyScope(BusyFlag &flag) : m_flag(flag), m_was(flag.isBusy()) { flag.setBusy(true); }
    ~BusyScope() { m_flag.setBusy(m_was); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    BusyFlag &m_flag;
    bool m_was;
};
