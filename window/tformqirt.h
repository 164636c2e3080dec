#pragma once

#include "announcer.h"
#include "errordisplay.h"
#include "findfield.h"
#include "session.h"
#include "speech.h"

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
// taller, the position slider, the speed slider and their labels. It composes the widgets,
// hands each event to the session of the file shown as one call, and shows what the session
// sends; each handler runs inside the guard that shows failures.
class TFormQIRT : public QWidget, public Session::View {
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

    Session& session() { return session_; }
    qirt::Reader& reader() { return session_.reader(); }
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
    bool loading() const { return session_.loading(); }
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
    SearchJob* searchJob() const { return session_.searchJob(); }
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
    void watchLeaseBreaks(int signal) { session_.watchLeaseBreaks(signal); }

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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The parts of the constructor: the popup menu with its additions, the keys, and the
    // connections that show and say what the session sends.
    void makePopupMenu();
    void addKeys();
    void showWhatTheSessionSends();
    void FormShow();
    void acceptFileDrag(QDropEvent* event);
    void readDecimalSeparator();
    void showHideKeyState();
    // The line shows unless it is to show only under the pointer and the pointer is away.
    void showLineFor(bool pointerInside);

    // A request from the find field: a text to find, or a line to go to.
    void submitFind(qirt::Direction direction);
    // Tells what came of a find, in the field where it is open and to screen readers; empty:
    // a new one began.
    void sayFindStatus(const QString& status);
    void closeFindField();
    // The window's outer width in pixels, as resizing or maximising has left it.
    int outerWidth() const;

    // What the reader shows through.
    void setTitle(const qirt::Title& title) override;
    void setLabelP(std::string_view text) override;
    void setTrackBarPMax(int max) override;
    void setTrackBarPPosition(int position) override;
    void setSpeedControlsVisible(bool visible) override;
    void setLabelT(std::string_view text) override;
    bool setTimerInterval(std::uint32_t ms) override;
    void linesGoing() noexcept override {}
    // What the session reads of the controls when its work runs.
    int trackBarPPosition() const override;
    int speed() const override;
    bool timerChecked() const override;

    // Speech beyond what the controls say; the position slider silences its key moves with it.
    Announcer announcer_;
    std::unique_ptr<Ui::TFormQIRT> ui_;
    // What is said, and when; made once the widgets it speaks by are.
    std::optional<Speech> speech_;
    ErrorDisplay errors_;
    Session session_;
    FileChooser chooseFile_;
    QMenu* PopupMenu1;
    HideKey* hideKey_ = nullptr;
    QAction* hideItem_;
    QAction* pointerOnlyItem_;
    // Where the window was when the key hid it.
    QRect shownGeometry_;
    bool hiddenByKey_ = false;
    FindField* findField_;
    EncodingMenu* encodingMenu_;
    BusyPointer* busyPointer_;
    // Readies the bar's text engine once the window is on screen.
    QTimer* prepareText_;
    IntervalTimer* Timer1;
    ApplicationEvents* ApplicationEvents1;
};

} // namespace qirt::window
