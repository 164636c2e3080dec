#pragma once

#include <QObject>

class QTimer;

namespace qirt::window {

// The pointer that tells that work is under way while the window still answers (a read, a
// copy, a find): shown only once the work has taken a tenth of a second, since a pointer that
// flickers says nothing and setting it costs the window system more than a short job.
class BusyPointer : public QObject {
    Q_OBJECT

public:
    explicit BusyPointer(QObject* parent = nullptr);
    ~BusyPointer() override;
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    BusyPointer(BusyPointer&&) = delete;
    BusyPointer& operator=(BusyPointer&&) = delete;

    // Work has begun: the pointer shows if it is still under way a tenth of a second later.
    void workBegan();
    // The work has ended or was stopped: the pointer is as before.
    void workEnded();
    bool shown() const { return shown_; }

private:
    QTimer* later_;
    bool shown_ = false;
};

} // namespace qirt::window
