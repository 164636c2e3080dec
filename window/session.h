#pragma once

#include "dropqueue.h"
#include "errordisplay.h"
#include "fileloader.h"
#include "finder.h"
#include "gate.h"
#include "indexjob.h"
#include "reader.h"
#include "wheelaccumulator.h"
#include "windowport.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qirt::window {

class SearchJob;

// The file that the window shows, with everything that works on it: the reader and its lines,
// the loader, the index, load and find jobs, the gate that holds what must wait for them, the
// drops in turn, the wheel's notches, the file shown and the last text looked for. It owns no
// widget: the window hands each event on as one call, and the session answers through its
// view and its signals. Every call that touches the lines passes the gate.
class Session : public QObject, private qirt::WindowPort {
    Q_OBJECT

public:
    // What the session shows through, and the controls whose state its work reads when it
    // runs, which may be after the event that asked for it.
    class View : public qirt::WindowPort {
    public:
        virtual int trackBarPPosition() const = 0;
        virtual int speed() const = 0;
        virtual bool timerChecked() const = 0;
    };

    // Failures are shown through errors.
    Session(View& view, const ErrorDisplay& errors, QObject* parent = nullptr);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Session(Session&&) = delete;
    Session& operator=(Session&&) = delete;

    qirt::Reader& reader() { return reader_; }
    const qirt::Reader& reader() const { return reader_; }
    SearchJob* searchJob() const { return search_; }
    // What detection made of the file shown, for the encoding menu.
    const QString& detectedName() const { return detectedName_; }
    // Whether a drop is queued or under way, or lines are read or copied on another thread.
    bool loading() const { return drops_.busy() || loader_.busy(); }
    // Whether a job works while the window answers (a read, a copy, a find): busyChanged().
    bool busy() const;
    // From now on, large files are mapped under a lease whose break comes as signal
    // (FileLoader::watchLeaseBreaks).
    void watchLeaseBreaks(int signal) { loader_.watchLeaseBreaks(signal); }

    // A drop of names, in the order given, that comes now: directories and names that cannot
    // be queried are skipped, each file is loaded and its first line shown, and the events
    // waiting are handled after every name. The first failure ends the drop and is shown.
    void openNow(const std::vector<std::string>& names);
    // The same, as a message of its own, handled from the event loop in its turn: a drop
    // taken from the window system, a file chosen in the dialog, files pasted.
    void open(std::vector<std::string> names);
    // The lines in the encoding of that name, or in the detected one (empty); the file read
    // again where the lines were converted as they loaded, or are to be.
    void readAs(const QString& name);
    // A text looked for from where the view is, one way; findStatus() tells what came of it.
    void find(const QString& typed, qirt::Direction direction);
    // The last text looked for, again, the way asked.
    void findAgain(qirt::Direction direction);
    // A line number or a share of the lines ("50%").
    void goTo(const QString& typed);
    // Ends a find under way or waiting, and the busy pointer it shows.
    void cancelFind();
    // A turn of the wheel by dy (eighths of a degree); false when there are no lines to turn.
    bool wheel(int dy);
    // The user moved the position slider, the speed slider, chose "タイマー"; a tick.
    void trackBarPChange();
    void trackBarTChange();
    void timerClick();
    void timer1Timer();
    void formShow() { reader_.formShow(); }
    void outerWidthChanged(int width) { reader_.outerWidthChanged(width); }
    void setDecimalSeparator(const std::string& point) { reader_.setDecimalSeparator(point); }
    // The window closes: nothing will show what the index, a read, a copy or the rest of a drop
    // would make.
    void close();

signals:
    // What came of a find or a go-to; empty when a new one starts.
    void findStatus(const QString& status);
    // A job began or ended its work (busy()).
    void busyChanged(bool busy);

private:
    // One name of a drop: loaded and shown here, or read on another thread (readEnded()).
    DropQueue::Outcome dropName(const std::string& name);
    // Reads a file of the size last seen, here or on another thread: a drop's name, or the file
    // shown in an encoding chosen by hand. True when it was shown here; false when it is read
    // on another thread.
    bool readLines(const std::string& path, std::int64_t size, const QString& encoding,
                   bool forDrop);
    // readAs(), once nothing holds the lines.
    void readAsNow(const QString& name);
    void readFileAgainIn(const QString& name);
    // The lines that a drop or a read in another encoding asked for were read on another
    // thread: they replace those shown, and what waited for them runs.
    void readEnded();
    // The lines were copied for a program that waits for their file: it is let go, and what
    // waited for the copy runs.
    void copyEnded();
    // The lines of a file read anew replace those shown, whose index stops.
    void replaceLines(qirt::LineList fresh);
    // A file was loaded by a drop: it is the one shown.
    void shown(const std::string& path);
    // A program may wait to write the file that the lines are mapped from.
    void letFileGoIfWanted();
    // A page of the file that the lines are mapped from may have vanished.
    void checkLines();
    // More lines are indexed, or all: what waited for them goes on.
    void linesIndexed();
    // Goes on indexing the lines shown, where their index is not whole and nothing indexes it.
    void indexOn();
    // Stops the index and find jobs, which read the lines: the one place they let go of them.
    void stopJobsOnLines() noexcept;
    void findLastAgain();
    void showFound(const qirt::Match& place);
    void say(const QString& status);
    void updateBusy();

    // What the reader shows goes to the view; linesGoing() is the session's.
    void setTitle(const qirt::Title& title) override { view_.setTitle(title); }
    void setLabelP(std::string_view text) override { view_.setLabelP(text); }
    void setTrackBarPMax(int max) override { view_.setTrackBarPMax(max); }
    void setTrackBarPPosition(int position) override { view_.setTrackBarPPosition(position); }
    void setSpeedControlsVisible(bool visible) override { view_.setSpeedControlsVisible(visible); }
    void setLabelT(std::string_view text) override { view_.setLabelT(text); }
    bool setTimerInterval(std::uint32_t ms) override { return view_.setTimerInterval(ms); }
    void linesGoing() noexcept override { stopJobsOnLines(); }

    View& view_;
    const ErrorDisplay& errors_;
    qirt::Reader reader_;
    WheelAccumulator wheel_;
    FileLoader loader_;
    IndexJob indexJob_;
    // What waits for the lines: for the loader's job, or for a line to be indexed.
    Gate gate_;
    DropQueue drops_;
    // The file that the loader's job reads, and for what.
    struct PendingRead {
        std::string path;
        QString encoding;
        bool forDrop = false;
    };
    std::optional<PendingRead> pendingRead_;
    // The file shown and what detection made of it, for reading it again in an encoding
    // chosen by hand; whether the lines shown were read so.
    std::string shownPath_;
    QString detectedName_;
    bool readInByHand_ = false;
    SearchJob* search_;
    // The last text looked for and which way, for F3 and for a find that a writer cut short.
    QString lastQuery_;
    qirt::Direction lastDirection_ = qirt::Direction::forward;
    bool busy_ = false;
};

} // namespace qirt::window
