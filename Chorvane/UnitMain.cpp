/*
 * Builds the main window of the karaoke recorder. It holds a fixed toolbar of eight captioned
 * buttons, a left panel with the song tree and history tabs above a search row, and a right panel
 * of fixed-height groups: the file fields, the LED time display, the sing button, the channel
 * boxes and the advert. The constructor first creates the four COM controls (meter, recorder,
 * player, audio file), then lays out the widgets, places the meter inside the display group and
 * hands the controls to a TakeController. SetPartners must follow construction to wire the
 * display, lyric and shared-service objects. setVisible, showEvent and paintEvent each run a
 * one-time start-up step, in that order, and closeEvent ends a running take and saves the history
 * before the window may close.
 */
#include "UnitMain.h"

#include "UnitAdvert.h"
#include "LedDisplay.h"
#include "UnitDisplay.h"
#include "ListViewHistory.h"
#include "UnitHistory.h"
#include "UnitSongTree.h"
#include "Unit_common.h"
#include "control_loader.h"
#include "message_box.h"
#include "ole_control.h"
#include "stored_control_data.h"
#include "take_rules.h"
#include "window_handles.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kToolBarHeight = 57;
constexpr int kLeftPanelWidth = 185;
// The meter's pixel size is both the default extent that placeMeter asks the control for and the
// basis of the LED display's position just below it.
constexpr int kMeterWidth = 331;
constexpr int kMeterHeight = 74;

// Makes a named group box with a pinned height, so the right panel's vertical layout stacks the
// groups at fixed heights and hands any spare room to its closing stretch.
QGroupBox* FixedGroup(const QString& name, const QString& caption, int height, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    box->setFixedHeight(height);
    return box;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    // FormCreate
    setObjectName("frmMain");
    setWindowTitle(QStringLiteral("Chorvane"));
    // CustomizeWindowHint drops the default decorations, so only the title, system menu, minimize
    // and close buttons appear. With no maximize hint and the fixed size set at the end, the
    // window can be neither maximized nor resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // These defaults live in fields so the language file can replace them later through the
    // Q_PROPERTY setters. buildRightPanel reads startCaption_, so the captions must be set before
    // the panels are built.
    startCaption_ = tr("Start singing");
    stopCaption_ = tr("Stop singing");
    stereoMixerMessage_ =
        tr("No stereo mix line was found on this sound card. Please choose the recording source yourself.");

    // The components first: their making measures no text, so the font configuration,
    // read on a thread of its own at start, has the longer to be ready for the first
    // text the widgets measure.
    createComponents();
    buildToolBar();
    auto* central = new QWidget(this);
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // The left panel is fixed at 185 pixels wide, and the right panel takes the rest of the client
    // width.
    columns->addWidget(buildLeftPanel());
    columns->addWidget(buildRightPanel());
    setCentralWidget(central);
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar");
    status->setSizeGripEnabled(false);
    // The status bar's only panel, a 200-pixel label with no text set here.
    auto* panel = new QLabel(status);
    panel->setFixedWidth(200);
    status->addWidget(panel);
    setStatusBar(status);

    // placeMeter needs GroupBoxKaraokeDisplay as its parent window, so it must come after
    // buildRightPanel. The take controller then receives the control pointers together with the
    // text of the first creation failure, which is empty when every step succeeded.
    placeMeter();
    take_ = std::make_unique<TakeController>(
        TakeComponents{player_.get(), recorder_.get(), file_.get(), meter_.get(), ComponentErrorText()}, nullptr);
    connectTake();
    // The client area is fixed; the menu bar, when there is one, comes on top of it and
    // the window grows by its height (the commands keep it so).
    setFixedSize(kClientWidth, kClientHeight);
}

TfrmMain::~TfrmMain()
{
    // A take still running is finished while the recorder can still hand out its data.
    take_.reset();
    // Disconnecting here, before the ComPtr members are released, keeps the event sink's lambda,
    // which captures this, from being called once the window is being torn down.
    recorderEvents_.Disconnect();
}

// Call this once the partner objects exist and before the first show. Any partner may be null.
// Only the history path and the display wiring check for null; SongTree, WebBrowser and the take
// receive the pointers exactly as given.
void TfrmMain::SetPartners(TfrmDisplay* display, TfrmLyric* lyric, TfrmCommon* common, mixer::IMixerLibraries* mixers)
{
    display_ = display;
    lyric_ = lyric;
    common_ = common;
    mixers_ = mixers;
    if (common_) History->SetFilePath(QString::fromStdString(common_->HistoryPath()));
    SongTree->SetCommon(common_);
    WebBrowser->SetCommon(common_);
    take_->SetLyrics(lyric_);
    if (display_) {
        display_->setPlayer(player_.get());
        // The display's graph events go straight to the take controller, without passing through
        // this window.
        connect(display_, &TfrmDisplay::graphEvent, take_.get(), &TakeController::GraphEvent);
    }
}

void TfrmMain::buildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName("ToolBar");
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setFixedHeight(kToolBarHeight);
    bar->setIconSize(QSize(32, 32));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The commands give the buttons their pictures, tooltips and handlers.
    const char* const captions[] = {"歌曲管理", "搜索伴奏", "开始演唱", "在线帮组", "技术支持", "联系我们", "官方网站", "关闭软件"};
    // Object names run from ToolButton1 to ToolButton8 (index i + 1). The commands object looks
    // the buttons up by these names, so a renamed button is skipped and gets no icon, tooltip or
    // handler.
    for (int i = 0; i < 8; ++i) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("ToolButton%1").arg(i + 1));
        button->setText(QString::fromUtf8(captions[i]));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFixedSize(55, 52);
        button->setAutoRaise(true);
        bar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, bar);
}

// SongTree owns the search edit and button; this window only keeps pointers to them and places
// them in the row under the tabs.
QWidget* TfrmMain::buildLeftPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("PanelLeft");
    panel->setFixedWidth(kLeftPanelWidth);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    PageControl = new QTabWidget(panel);
    PageControl->setObjectName("PageControl");
    SongTree = new TSongTree(PageControl);
    // Messages from the song tree and the history appear as boxes over this window. A play request
    // from the history goes to common_ and is dropped while no partner is set.
    connect(SongTree, &TSongTree::message, this, [this](const QString& text) { message_box::Show(this, text); });
    History = new THistory(PageControl);
    connect(History, &THistory::playRequested, this, [this](const QString& path) {
        if (common_) common_->OpenAddress(path.toStdString());
    });
    connect(History, &THistory::message, this, [this](const QString& text) { message_box::Show(this, text); });
    PageControl->addTab(SongTree->TabSheetSongList, QString());
    // The history tab's page holds the list, which keeps its own name.
    auto* historyPage = new QWidget(PageControl);
    historyPage->setObjectName("TabSheetHistory");
    auto* historyLayout = new QVBoxLayout(historyPage);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->addWidget(History->ListViewHistory);
    PageControl->addTab(historyPage, QString());
    // The history tab is the one shown at start. Choosing it lays the tabs out, so their
    // captions come after: the language file replaces them before the first show, and a
    // start in English then never loads a Chinese font for them.
    PageControl->setCurrentWidget(historyPage);
    PageControl->setTabText(0, SongTree->TabSheetSongList->windowTitle());
    PageControl->setTabText(1, QStringLiteral("录音历史"));
    layout->addWidget(PageControl, 1);
    auto* searchRow = new QHBoxLayout;
    EditSearch = SongTree->EditSearch;
    ButtonSearch = SongTree->ButtonSearch;
    searchRow->addWidget(EditSearch, 1);
    searchRow->addWidget(ButtonSearch);
    layout->addLayout(searchRow);
    return panel;
}

// Stacks five fixed-height groups of 80, 110, 72, 46 and 70 pixels, and ends with a stretch that
// absorbs the remaining height.
QWidget* TfrmMain::buildRightPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("PanelRight");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);

    GroupBoxKaraokeFile = FixedGroup("GroupBoxKaraokeFile", tr("Accompaniment"), 80, panel);
    auto* fileGrid = new QGridLayout(GroupBoxKaraokeFile);
    fileGrid->setContentsMargins(6, 2, 6, 2);
    fileGrid->setVerticalSpacing(2);
    auto* labelKaraoke = new QLabel(tr("&Music:"), GroupBoxKaraokeFile);
    labelKaraoke->setObjectName("LabelKaraokeFile");
    EditKaraokeFile = new QLineEdit(GroupBoxKaraokeFile);
    EditKaraokeFile->setObjectName("EditKaraokeFile");
    labelKaraoke->setBuddy(EditKaraokeFile);
    BitBtnKaraokeFile = new QPushButton(tr("Browse..."), GroupBoxKaraokeFile);
    BitBtnKaraokeFile->setObjectName("BitBtnKaraokeFile");
    LabelLRCFile = new QLabel(tr("&Lyrics:"), GroupBoxKaraokeFile);
    LabelLRCFile->setObjectName("LabelLRCFile");
    EditLRCFile = new QLineEdit(GroupBoxKaraokeFile);
    EditLRCFile->setObjectName("EditLRCFile");
    LabelLRCFile->setBuddy(EditLRCFile);
    BitBtnLRCFile = new QPushButton(tr("Browse..."), GroupBoxKaraokeFile);
    BitBtnLRCFile->setObjectName("BitBtnLRCFile");
    // Row 0 holds the music file and row 1 the lyric file, each as label, edit and browse button.
    fileGrid->addWidget(labelKaraoke, 0, 0);
    fileGrid->addWidget(EditKaraokeFile, 0, 1);
    fileGrid->addWidget(BitBtnKaraokeFile, 0, 2);
    fileGrid->addWidget(LabelLRCFile, 1, 0);
    fileGrid->addWidget(EditLRCFile, 1, 1);
    fileGrid->addWidget(BitBtnLRCFile, 1, 2);
    // Every text change, whether typed or set by code, runs EditKaraokeFileChange directly. The
    // browse buttons run through RunHandler instead.
    connect(EditKaraokeFile, &QLineEdit::textChanged, this, [this] { EditKaraokeFileChange(); });
    connect(BitBtnKaraokeFile, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { BitBtnKaraokeFileClick(); }); });
    connect(BitBtnLRCFile, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { BitBtnLRCFileClick(); }); });

    GroupBoxKaraokeDisplay = FixedGroup("GroupBoxKaraokeDisplay", QString(), 110, panel);
    RzLEDDisplay = new TRzLEDDisplay(GroupBoxKaraokeDisplay);
    RzLEDDisplay->setObjectName("RzLEDDisplay");
    // The LED sits under the meter's area at x 5, y 6 + 74 + 2 = 82, as wide as the meter and 25
    // pixels high. The meter is not a Qt child; placeMeter places it at (5, 6) in the same group.
    RzLEDDisplay->setGeometry(5, 6 + kMeterHeight + 2, kMeterWidth, 25);

    auto* sing = FixedGroup("GroupBoxKaraokeSing", QString::fromUtf8("开始演唱"), 72, panel);
    ButtonRecord = new QPushButton(sing);
    ButtonRecord->setObjectName("ButtonRecord");
    ButtonRecord->setMinimumHeight(36);
    auto* singLayout = new QHBoxLayout(sing);
    singLayout->addStretch();
    singLayout->addWidget(ButtonRecord, 2);
    singLayout->addStretch();
    connect(ButtonRecord, &QPushButton::clicked, this, [this] { ButtonRecordClick(); });

    auto* channels = FixedGroup("GroupBoxChooseChannel", QString::fromUtf8("伴奏与原声选择"), 46, panel);
    CheckBoxLeftChannel = new QCheckBox(QString::fromUtf8("开启伴奏"), channels);
    CheckBoxLeftChannel->setObjectName("CheckBoxLeftChannel");
    CheckBoxLeftChannel->setChecked(true);
    CheckBoxRightChannel = new QCheckBox(QString::fromUtf8("开启原声"), channels);
    CheckBoxRightChannel->setObjectName("CheckBoxRightChannel");
    auto* channelLayout = new QHBoxLayout(channels);
    channelLayout->setContentsMargins(8, 0, 8, 0);
    channelLayout->addWidget(CheckBoxLeftChannel);
    channelLayout->addWidget(CheckBoxRightChannel);
    // Every change of a box applies the channel choice, with or without a take.
    connect(CheckBoxLeftChannel, &QCheckBox::toggled, this, [this] { RunHandler(this, [this] { ApplyChannelChoice(); }); });
    connect(CheckBoxRightChannel, &QCheckBox::toggled, this, [this] { RunHandler(this, [this] { ApplyChannelChoice(); }); });

    auto* advert = FixedGroup("GroupBoxAD", QString(), 70, panel);
    WebBrowser = new TAdvertPanel(advert);
    WebBrowser->move(4, 6);

    layout->addWidget(GroupBoxKaraokeFile);
    layout->addWidget(GroupBoxKaraokeDisplay);
    layout->addWidget(sing);
    layout->addWidget(channels);
    layout->addWidget(advert);
    layout->addStretch(1);

    // The idle caption and idle LED text are set last, after the take's button and display exist.
    ButtonRecord->setText(startCaption_);
    RzLEDDisplay->setCaption(QString::fromLatin1(take_rules::kIdleLedCaption));
    return panel;
}

// Creates the meter, recorder, player and audio file controls through component_shell, each into
// its own ComPtr slot. A failure does not stop the loop, so every control is attempted. Across
// creation, event connection and stored data, only the first failure is kept, as componentError_
// with its detail.
void TfrmMain::createComponents()
{
    struct Wanted {
        const CLSID& clsid;
        const IID& iid;
        void** slot;
    };
    const Wanted wanted[] = {
        {identity::CLSID_NimVisualization, identity::IID_INimVisualization, meter_.putVoid()},
        {identity::CLSID_NimAudioRecorder, identity::IID_INimAudioRecorder, recorder_.putVoid()},
        {identity::CLSID_NimDXVideoPlayer, identity::IID_INimDXVideoPlayerObject, player_.putVoid()},
        {identity::CLSID_NimAudioFile, identity::IID_INimAudioFile, file_.putVoid()},
    };
    for (const Wanted& w : wanted) {
        std::string error;
        const HRESULT hr = component_shell::CreateControl(w.clsid, w.iid, w.slot, &error);
        // The !componentError_ test keeps the earliest failure; later failures leave it untouched.
        if (FAILED(hr) && !componentError_) {
            componentError_ = program_messages::Id::ComponentNotLoaded;
            componentErrorDetail_ = QString::fromStdString(error);
        }
    }
    if (recorder_) {
        // The sink dispatches by DISPID to the three recorder handlers and ignores any other id.
        // It is wired only when the recorder exists.
        const HRESULT hr = recorderEvents_.Connect(recorder_.get(), identity::DIID__INimAudioRecorderEvents, [this](DISPID id) {
            if (id == nim_audio_recorder_dispid::OnData)
                NimAudioRecorderData();
            else if (id == nim_audio_recorder_dispid::OnTimer)
                NimAudioRecorderTimer();
            else if (id == nim_audio_recorder_dispid::OnError)
                NimAudioRecorderError();
        });
        if (FAILED(hr) && !componentError_) {
            componentError_ = program_messages::Id::RecorderEventsNotConnected;
            componentErrorDetail_ = QString::fromStdString(HResultText(hr));
        }
    }
    // Each control takes the data the window stores for it (the meter's grid, the extents).
    for (IUnknown* control : std::initializer_list<IUnknown*>{meter_.get(), recorder_.get(), player_.get(), file_.get()}) {
        const HRESULT hr = stored_control_data::Load(control);
        // The list can hold null pointers for controls that were not created. A failed Load is
        // recorded only for a control that exists.
        if (FAILED(hr) && control && !componentError_) {
            componentError_ = program_messages::Id::ControlDataNotLoaded;
            componentErrorDetail_ = QString::fromStdString(HResultText(hr));
        }
    }
}

QString TfrmMain::ComponentErrorText() const
{
    // Fills the message for the stored id with the detail as its argument. The result is empty
    // when no step failed, and FormShow reads that as "no missing component".
    return componentError_ ? program_messages::Text(*componentError_).arg(componentErrorDetail_) : QString();
}

void TfrmMain::SetStartCaption(const QString& text)
{
    startCaption_ = text;
    // Reached through the buttonRecord property when the language file loads. The button's text
    // changes at once only while no take runs; otherwise only the stored caption changes.
    if (!take_->running()) ButtonRecord->setText(text);
}

void TfrmMain::SetStopCaption(const QString& text)
{
    stopCaption_ = text;
    if (take_->running()) ButtonRecord->setText(text);
}

// Puts the meter into the display group's native window at (5, 6). The extent starts as 331 x 74
// pixels converted to HIMETRIC, and a control that answers IOleObject::GetExtent can supply its
// own. With no meter, or no IControlWindow, nothing is placed and meterWindow_ stays 0.
void TfrmMain::placeMeter()
{
    if (!meter_) return;
    ComPtr<IControlWindow> window;
    if (FAILED(meter_.As(IID_IControlWindow, &window))) return;
    const HWND parent = window_handles::HandleFor(GroupBoxKaraokeDisplay);
    // The meter's size is its stored extent (331 x 74 pixels).
    SIZEL extent{component_shell::PixelsToHimetric(kMeterWidth), component_shell::PixelsToHimetric(kMeterHeight)};
    ComPtr<IOleObject> ole;
    if (SUCCEEDED(meter_.As(IID_IOleObject, &ole))) (void)ole->GetExtent(DVASPECT_CONTENT, &extent);
    window->InPlaceActivate(parent, 5, 6, component_shell::HimetricToPixels(extent.cx),
                            component_shell::HimetricToPixels(extent.cy), &meterWindow_);
}

void TfrmMain::setVisible(bool visible)
{
    // The texts of every window come before the first show lays this one out.
    if (visible && !textsApplied_) {
        // The flag is set even when common_ is still null, so the language file is applied at most
        // once, at the first request to show, and never on later shows.
        textsApplied_ = true;
        RunHandler(this, [this] {
            if (common_) language_.ApplyLanguage(common_->LanguageFilePath());
        });
    }
    QMainWindow::setVisible(visible);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs once, after the base class has handled the event. By then setVisible has
    // already applied the texts.
    if (!firstShowDone_) {
        firstShowDone_ = true;
        RunHandler(this, [this] { FormShow(); });
    }
}

void TfrmMain::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // firstPaint_ limits the signal to the first paint. FormShow connects a queued, single-shot
    // slot to it that runs the slower start-up steps.
    if (firstPaint_) {
        // FormPaint: the welcome dialog is shown by whoever listens.
        firstPaint_ = false;
        emit firstPainted();
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // A running take is finished first, so that its file is complete and listed.
    if (take_->running()) StopTake();
    // A history that cannot be saved keeps the window open, and the user is told why.
    if (!History->FilePath().isEmpty()) {
        try {
            History->SaveHistory(History->FilePath());
        } catch (const ProgramError& e) {
            message_box::Show(this, e.text());
            event->ignore();
            return;
        }
    }
    // These teardown steps run only once the close is certain. A failed save returns before them
    // and leaves the download, the mixer settings and the display as they were.
    SongTree->StopSongListDownload();
    RestoreMicrophone();
    RestoreRecordingLine();
    emit sourceListReleased();
    if (display_) display_->hide();
    event->accept();
}
