#pragma once

#include "announcer.h"
#include "dropqueue.h"
#include "errordisplay.h"
#include "fileloader.h"
#include "findfield.h"
#include "gate.h"
#include "indexjob.h"
#include "reader.h"
#include "wheelaccumulator.h"
#include "windowport.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QSlider;
class QTimer;
namespace Ui {
class TFormQIRT;
}

namespace qirt::window {

class ApplicationEvents;
class BusyPointer;
class EncodingMenu;
class HideKey;
class IntervalTimer;
class SearchJob;
class TitleBar;

// The one window: a bar that shows the current line, and below it, once the window is made
// taller, the position slider, the speed slider and their labels. It holds the reader and
// routes every event to it; each handler runs inside the guard that shows failures.
class TFormQIRT : public QWidget, public qirt::WindowPort {
    Q_OBJECT

public:
    // timer replaces the auto-advance timer (tests); the window takes it over.
    explicit TFormQIRT(const QString& applicationTitle, IntervalTimer* timer = nullptr,
                       QWidget* parent = nullptr);
    ~TFormQIRT() override;
    TFormQIRT(const TFormQIRT&) = delete;
    TFormQIRT& operator=(const TFormQIRT&) = delete;
    TFormQIRT(TFormQIRT&&) = delete;
    TFormQIRT& operator=(TFormQIRT&&) = delete;

    qirt::Reader& reader() { return reader_; }
    ErrorDisplay& errorDisplay() { return errors_; }
    TitleBar* bar() const;
    QSlider* trackBarP() const;
    QSlider* trackBarT() const;
    QLabel* labelP() const;
    QLabel* labelT() const;
    QAction* timerItem() const;
    QMenu* popupMenu() const { return PopupMenu1; }
    IntervalTimer* timer() const { return Timer1; }

    // The application-wide hook: takes the mouse wheel for the reader. True when handled.
    bool ApplicationEvents1Message(QObject* receiver, QEvent* event);
    // One drop of names, in the order given, that comes now: directories and names that
    // cannot be queried are skipped, each file is loaded and its first line shown, and the
    // events waiting are handled after every name. The first failure ends the drop and is
    // shown. The first name is handled at once, unless the lines are read or copied on another
    // thread; the rest follow from the event loop (loading()).
    void WMDropFiles(const std::vector<std::string>& names);
    // Whether a drop is queued or under way, or lines are read or copied on another thread.
    bool loading() const { return drops_.busy() || loader_.busy(); }
    // Asks the user for a file to open; an empty name when none was chosen.
    using FileChooser = std::function<QString(QWidget* parent)>;
    // Puts another dialog in place of the desktop's own (tests).
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // Ctrl+O: the desktop's file dialog; the file chosen is taken as a drop of its one name.
    void openFile();
    // Ctrl+V: files that a file manager copied to the clipboard, taken as one drop of their
    // names, in their order. Anything else on the clipboard opens nothing.
    void pasteFiles();
    // Ctrl+F and Ctrl+G: the find field, for a text or a line number, in place of the line.
    void openFindField(FindField::Mode mode);
    // F3 and Shift+F3: the last text found, again, without the field.
    void findAgain(qirt::Direction direction);
    FindField* findField() const { return findField_; }
    EncodingMenu* encodingMenu() const { return encodingMenu_; }
    SearchJob* searchJob() const { return search_; }
    // The key that hides and shows the window from anywhere (an addition), and the popup
    // item that names it or says why there is none. setHideKey puts another in its place
    // (tests); the window takes it over.
    HideKey* hideKey() const { return hideKey_; }
    void setHideKey(HideKey* key);
    QAction* hideItem() const { return hideItem_; }
    // Takes the window off the screen and the task bar, or brings it back where it was, on
    // the same line. Auto-advance rests meanwhile.
    void toggleHidden();
    bool hiddenByKey() const { return hiddenByKey_; }
    // The popup item that shows the line only while the pointer is over the window (an
    // addition; off at every start).
    QAction* pointerOnlyItem() const { return pointerOnlyItem_; }
    // From now on, large files are mapped under a lease whose break comes as signal
    // (FileLoader::watchLeaseBreaks).
    void watchLeaseBreaks(int signal) { loader_.watchLeaseBreaks(signal); }

public slots:
    // The user moved the position slider (by mouse or key, changed or not).
    void TrackBarPChange();
    // The user moved the speed slider.
    void TrackBarTChange();
    // "タイマー" was chosen; its check has flipped already.
    void TimerClick();
    // A tick of the auto-advance timer.
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void FormShow();
    // One name of a drop: loaded and shown here, or read on another thread (readEnded()).
    DropQueue::Outcome dropName(const std::string& name);
    // The lines that a drop or a read in another encoding asked for were read on another
    // thread: they replace those shown, and what waited for them runs.
    void readEnded();
    // The lines were copied for a program that waits for their file: it is let go, and what
    // waited for the copy runs.
    void copyEnded();
    // Reads a file of the size last seen, here or on another thread: a drop's name, or the file
    // shown in an encoding chosen by hand. True when it was shown here; false when it is read
    // on another thread.
    bool readLines(const std::string& path, std::int64_t size, const QString& encoding,
                   bool forDrop);
    // A program may wait to write the file that the lines are mapped from.
    void letFileGoIfWanted();
    // Runs the last find again, from where the view is.
    void findLastAgain();
    // A page of the file that the lines are mapped from may have vanished.
    void checkLines();
    // More lines are indexed, or all: what waited for them goes on.
    void linesIndexed();
    // Goes on indexing the lines shown, where their index is not whole and nothing indexes it.
    void indexOn();
    void acceptFileDrag(QDropEvent* event);
    void readDecimalSeparator();
    void showHideKeyState();
    // The line shows unless it is to show only under the pointer and the pointer is away.
    void showLineFor(bool pointerInside);

    // A request from the find field: a text to find, or a line to go to.
    void submitFind(qirt::Direction direction);
    void startFind(const QString& typed, qirt::Direction direction);
    void goTo(const QString& typed);
    // Reads the lines in the encoding of that name, or in the detected one (empty); the file
    // again where the lines were converted as they loaded, or are to be.
    void readAs(const QString& name);
    // Reads the file shown again, as a drop does, in the encoding of that name (empty: as
    // detected).
    void readFileAgainIn(const QString& name);
    // The lines of a file read anew replace those shown, whose index stops.
    void replaceLines(qirt::LineList fresh);
    // Stops the index and find jobs, which read the lines; linesGoing() and the destructor.
    void stopJobsOnLines() noexcept;
    // A file was loaded by a drop, Ctrl+O or Ctrl+V: it is the one shown.
    void shown(const std::string& path);
    void showFound(const qirt::Match& place);
    // Tells what came of a find, in the field where it is open and to screen readers.
    void sayFindStatus(const QString& status);
    // Ends a find under way, before anything that changes or lets go of the lines.
    void cancelFind();
    void closeFindField();
    // The window's outer width in pixels, as resizing or maximising has left it.
    int outerWidth() const;
    int speed() const;
    // Screen readers speak what changes on the control that has the focus: what to say of a
    // new title.
    void speakTitle(const qirt::Title& title);

    // What the reader shows through.
    void setTitle(const qirt::Title& title) override;
    void setLabelP(std::string_view text) override;
    void setTrackBarPMax(int max) override;
    void setTrackBarPPosition(int position) override;
    void setSpeedControlsVisible(bool visible) override;
    void setLabelT(std::string_view text) override;
    bool setTimerInterval(std::uint32_t ms) override;
    void linesGoing() noexcept override;

    // Speech beyond what the controls say; the position slider silences its key moves with it.
    Announcer announcer_;
    std::unique_ptr<Ui::TFormQIRT> ui_;
    ErrorDisplay errors_;
    qirt::Reader reader_;
    WheelAccumulator wheel_;
    FileLoader loader_;
    // Destroyed before the reader, whose lines it indexes.
    IndexJob indexJob_;
    // What waits for the lines: for the loader's job, or for a line to be indexed.
    Gate gate_;
    // Drops taken from the window system, waiting for the event loop to handle them in turn.
    DropQueue drops_;
    FileChooser chooseFile_;
    // The file that the loader's job reads, and for what.
    struct PendingRead {
        std::string path;
        QString encoding;
        bool forDrop = false;
    };
    std::optional<PendingRead> pendingRead_;
    QMenu* PopupMenu1;
    HideKey* hideKey_ = nullptr;
    QAction* hideItem_;
    QAction* pointerOnlyItem_;
    // Where the window was when the key hid it.
    QRect shownGeometry_;
    bool hiddenByKey_ = false;
    FindField* findField_;
    EncodingMenu* encodingMenu_;
    // The file shown and what detection made of it, for reading it again in an encoding
    // chosen by hand; whether the lines shown were read so.
    std::string shownPath_;
    QString detectedName_;
    bool readInByHand_ = false;
    SearchJob* search_;
    // Shows the busy pointer once a find has taken a tenth of a second.
    BusyPointer* busyPointer_;
    // The last text looked for and which way, for F3 and for a find that a writer cut short.
    QString lastQuery_;
    qirt::Direction lastDirection_ = qirt::Direction::forward;
    // Readies the bar's text engine once the window is on screen.
    QTimer* prepareText_;
    IntervalTimer* Timer1;
    ApplicationEvents* ApplicationEvents1;
};

} // namespace qirt::window
