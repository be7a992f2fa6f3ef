// SPDX-License-Identifier: MIT

#include "BuildHtmlDlg.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "AboutDlg.h"
#include "ConvertFile.h"
#include "ShownText.h"
#include "SourceTree.h"

namespace {

// The file dialog takes its first three letters as the ending it adds.
const char kDefaultExtension[] = "CPP/H/INL";
// The filters of the file dialog. The first is the one in use when it opens;
// the second takes the sources a dropped folder gives, by the same endings.
std::string SourceFilter() {
    std::string patterns;
    for (const char* ending : kSourceEndings) {
        patterns += (patterns.empty() ? "*" : "; *") + std::string(ending);
    }
    return "C++ Files (*.CPP; *.H; *.INL)|*.CPP; *.H; *.INL|C and C++ sources|" + patterns +
           "|All files (*)|*||";
}

constexpr UINT WM_CONVERSION_DONE = WM_APP + 1;
// The desktop found no program to show the page, or the program failed.
constexpr UINT WM_PAGE_NOT_SHOWN = WM_APP + 2;

// A batch that lasts this long shows the progress box, which then follows it
// this often.
constexpr UINT kShowProgressTimer = 1;
constexpr UINT kShowProgressAfterMs = 500;
constexpr UINT kUpdateProgressTimer = 2;
constexpr UINT kUpdateProgressEveryMs = 100;

// A name as the window shows it, so that no character of it can break the
// line it stands on or turn the text around.
std::string Shown(const std::string& text) {
    return ShownText(text, false);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path from the root: a relative one is taken from the working folder. Its
// "." parts and doubled slashes go; ".." stays, as a link may stand before it.
// An empty path, or one when the working folder cannot be named, stays as given.
std::string FullPath(const std::string& path) {
    if (path.empty()) return path;
    std::string joined = path;
    if (path[0] != '/') {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::current_path(ec);
        if (ec) return path;
        joined = folder.string() + "/" + path;
    }
    std::string full;
    for (size_t start = 0; start <= joined.size();) {
        size_t end = std::min(joined.find('/', start), joined.size());
        std::string part = joined.substr(start, end - start);
        if (!part.empty() && part != ".") full += "/" + part;
        start = end + 1;
    }
    return full.empty() ? "/" : full;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string FileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder as what the window says names it: its own name, or "/" for the root.
std::string FolderName(const std::string& path) {
    std::string name = FileName(path);
    return name.empty() ? path : name;
}

// A batch's failures shown in one box, in its scrolling area: this many lines
// of them at most.
constexpr size_t kFailuresShown = 1000;

}  // namespace

// One source on its way to its page, or one folder being walked for its
// sources, on a thread of its own so the window keeps answering.
struct CBuildHtmlDlg::Conversion {
    CBuildHtmlDlg* window;
    std::string source;  // or the folder
    bool folder = false;
    WalkedFolder walkedFrom;  // see Queued
    int given = 0;            // see Queued
    ConvertResult result;
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    // What the walk of a folder found: its sources, in the walk's order, and
    // the folders below it that could not be read.
    std::vector<Queued> sources;
    std::vector<Failure> unreadable;
    std::atomic<size_t> found{0};  // sources so far, for the progress box
    std::unique_ptr<CWinThread> thread;

    static UINT Run(void* param) {
        auto* self = static_cast<Conversion*>(param);
        if (self->folder) {
            self->Walk();
        } else {
            self->ConvertSource();
        }
        self->window->PostMessage(WM_CONVERSION_DONE);
        return 0;
    }

    // The sources as the command's -r finds them; Cancel stops the walk.
    void Walk() {
        const std::atomic<bool>& cancel = window->m_cancel;
        const WalkedFolder walked = FolderToWalk(source);
        ForEachSource(
            source,
            [this, &cancel, &walked](const std::string& path) {
                sources.push_back({path, false, walked, given});
                found.store(sources.size());
                return !cancel.load();
            },
            [this](const std::string& path, int error) {
                unreadable.push_back({kErrorReadingFolder, path, error});
            },
            &cancel);
    }

    void ConvertSource() {
        ConvertOptions options;
        options.cancel = &window->m_cancel;
        options.walkedFrom = walkedFrom;
        options.progress = [this](uint64_t soFar, uint64_t size) {
            done.store(soFar);
            total.store(size);
        };
        result = ConvertFile(source, options);
    }
};

CBuildHtmlDlg::CBuildHtmlDlg(CWnd* parent)
    : CDialog(CBuildHtmlDlg::IDD, parent), m_progress(this, &m_cancel) {
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr;
}

CBuildHtmlDlg::~CBuildHtmlDlg() {
    m_cancel.store(true);
    m_conversion.reset();
}

BEGIN_MESSAGE_MAP(CBuildHtmlDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_DROPFILES()
    ON_WM_TIMER()
    ON_MESSAGE(WM_CONVERSION_DONE, OnConversionDone)
    ON_MESSAGE(WM_PAGE_NOT_SHOWN, OnPageNotShown)
    ON_BN_CLICKED(IDC_SELECT_FILE, OnSelectFile)
    ON_BN_CLICKED(IDC_OPEN_PAGE, OnOpenPage)
END_MESSAGE_MAP()

void CBuildHtmlDlg::ConvertWhenShown(std::vector<std::string> paths) {
    m_whenShown = std::move(paths);
}

BOOL CBuildHtmlDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX, "a system command id");
    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        CString aboutMenu;
        aboutMenu.LoadString(IDS_ABOUTBOX);
        if (!aboutMenu.IsEmpty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutMenu);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    m_lastPage.clear();
    if (!m_whenShown.empty()) {
        // Reported once the window shows, as the results come back.
        Convert(m_whenShown);
        m_whenShown.clear();
    }
    return TRUE;
}

void CBuildHtmlDlg::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CBuildHtmlDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        int x = (rect.Width() - cxIcon + 1) / 2;
        int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CBuildHtmlDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CBuildHtmlDlg::OnSelectFile() {
    if (m_busy) return;  // one conversion at a time
    // Taken from the moment it is pressed until the conversion has ended.
    CWnd* select = GetDlgItem(IDC_SELECT_FILE);
    if (select) select->EnableWindow(FALSE);
    CFileDialog dialog(kDefaultExtension, SourceFilter().c_str());
    if (dialog.DoModal() == IDOK) {
        Convert({dialog.GetPathName().str()});
    }
    if (select && !m_busy) {
        // Taken back, it has the focus it gave up while it could not be pressed.
        select->EnableWindow(TRUE);
        select->SetFocus();
    }
}

void CBuildHtmlDlg::OnOpenPage() {
    if (m_lastPage.empty()) return;
    // A page removed or moved since it was written is not handed to the
    // desktop, which would only say that it could not show it.
    struct stat st;
    if (stat(m_lastPage.c_str(), &st) != 0) {
        const std::string text =
            "The desktop could not show the page\n" + Shown(m_lastPage) + ": " + ReasonText(errno);
        MessageBox(text.c_str(), Shown(m_lastPage).c_str(), MB_ICONWARNING | MB_OK);
        return;
    }
    // The desktop may answer after the next page was asked for: each answer
    // names the page it is of.
    const WPARAM asked = m_pagesAsked.size();
    m_pagesAsked.push_back(m_lastPage);
    if (!AfxShellOpen(m_lastPage.c_str(), this, WM_PAGE_NOT_SHOWN, asked)) {
        OnPageNotShown(asked, kShellOpenNoProgram);
    }
}

LRESULT CBuildHtmlDlg::OnPageNotShown(WPARAM asked, LPARAM why) {
    if (asked >= m_pagesAsked.size()) return 0;
    const std::string& page = m_pagesAsked[asked];
    std::string text = why == kShellOpenNoProgram ? "The desktop has no program to show the page\n"
                                                  : "The desktop could not show the page\n";
    text += Shown(page);
    MessageBox(text.c_str(), Shown(page).c_str(), MB_ICONWARNING | MB_OK);
    return 0;
}

void CBuildHtmlDlg::OnDropFiles(HDROP drop) {
    std::vector<std::string> paths;
    UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::string path(DragQueryFile(drop, i, nullptr, 0), '\0');
        DragQueryFile(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        paths.push_back(path);
    }
    DragFinish(drop);
    Convert(paths);
}

void CBuildHtmlDlg::Convert(const std::vector<std::string>& given) {
    if (given.empty()) return;
    ++m_given;
    std::vector<std::string> passedOver;
    for (const std::string& name : given) {
        // Named in full in what the window says, as the file dialog's are.
        std::string path = FullPath(name);
        // A folder's sources count in the batch once its walk has found them.
        bool folder = IsFolder(path);
        // What the program writes is no source, as the command has it: a drop of
        // all a folder holds converts its sources only.
        if (!folder && IsFileWrittenByTheProgram(path)) {
            passedOver.push_back(path);
            continue;
        }
        Queued queued = {path, folder, {}, m_given};
        if (!NoteFirstTimeGiven(queued)) continue;
        m_queue.push_back(queued);
        ++m_batchGiven;
        if (!folder) ++m_batchSize;
    }
    // Passed over with the sources beside them they go unsaid; given alone,
    // the window says why nothing was done.
    if (passedOver.size() == given.size()) {
        if (!m_busy) {
            SetResult(passedOver.size() == 1 ? "Not a source: " + FileName(passedOver[0])
                                             : "Not sources: pages and mystyles.css",
                      FolderOf(passedOver[0]));
            // Open Page opens what the window names, and that line names none.
            m_lastPage.clear();
            if (CWnd* open = GetDlgItem(IDC_OPEN_PAGE)) open->EnableWindow(FALSE);
        }
        return;
    }
    if (m_busy) return;
    m_busy = true;
    m_cancel.store(false);
    // Open Page opens a page of this batch or none: after a failure it would
    // open one the window no longer names.
    m_lastPage.clear();
    if (CWnd* open = GetDlgItem(IDC_OPEN_PAGE)) open->EnableWindow(FALSE);
    BeginWaitCursor();
    if (CWnd* select = GetDlgItem(IDC_SELECT_FILE)) select->EnableWindow(FALSE);
    SetTimer(kShowProgressTimer, kShowProgressAfterMs);
    StartNext();
}

void CBuildHtmlDlg::StartNext() {
    m_conversion = std::make_unique<Conversion>();
    m_conversion->window = this;
    m_conversion->source = m_queue.front().path;
    m_conversion->folder = m_queue.front().folder;
    m_conversion->walkedFrom = m_queue.front().walkedFrom;
    m_conversion->given = m_queue.front().given;
    m_queue.pop_front();
    m_conversion->thread = AfxBeginThread(&Conversion::Run, m_conversion.get());
    if (!m_conversion->thread) {
        // No thread to be had: convert (or walk) here, so the source is not lost.
        Conversion::Run(m_conversion.get());
    }
}

bool CBuildHtmlDlg::NoteFirstTimeGiven(const Queued& queued) {
    struct stat st;
    if (stat((queued.folder ? queued.path : FolderOf(queued.path)).c_str(), &st) != 0) return true;
    return m_batchSeen
        .emplace(queued.given, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                 queued.folder ? std::string() : FileName(queued.path))
        .second;
}

LRESULT CBuildHtmlDlg::OnConversionDone(WPARAM, LPARAM) {
    if (!m_conversion) return 0;
    std::unique_ptr<Conversion> done = std::move(m_conversion);
    if (done->thread) done->thread->Wait();
    bool cancelled;
    if (done->folder) {
        cancelled = !TakeSources(*done);
    } else {
        ++m_batchDone;
        if (done->result.outcome == ConvertOutcome::PageWritten) ++m_batchWritten;
        Report(*done);
        cancelled = done->result.outcome == ConvertOutcome::Cancelled;
    }
    if (cancelled) m_queue.clear();
    if (m_queue.empty()) {
        EndBatch(true);
    } else {
        StartNext();
    }
    return 0;
}

bool CBuildHtmlDlg::TakeSources(const Conversion& walk) {
    // A folder that could not be read counts in the batch as a failure of its own,
    // so that the figures agree with the failures listed.
    // One given in the same drop too, or found by another walk of it, counts
    // once; the walked folder itself was noted when it was queued.
    int unreadable = 0;
    for (const Failure& failure : walk.unreadable) {
        if (failure.path != walk.source &&
            !NoteFirstTimeGiven({failure.path, true, {}, walk.given})) {
            continue;
        }
        m_failures.push_back(failure);
        ++unreadable;
    }
    m_batchSize += unreadable;
    m_batchDone += unreadable;
    std::string folder = FolderOf(walk.source);
    if (m_cancel.load()) {
        SetResult("Cancelled: no pages written for " + FolderName(walk.source), folder);
        return false;
    }
    if (!walk.unreadable.empty() && walk.unreadable.front().path == walk.source) {
        // Nothing of it was seen, so nothing is said of its sources.
        SetResult(FolderName(walk.source) + ": " + kErrorReadingFolder, folder);
    } else if (walk.sources.empty()) {
        SetResult("No C or C++ sources in " + FolderName(walk.source), folder);
    }
    std::vector<Queued> sources;
    for (const Queued& source : walk.sources) {
        if (NoteFirstTimeGiven(source)) sources.push_back(source);
    }
    m_queue.insert(m_queue.begin(), sources.begin(), sources.end());
    m_batchSize += static_cast<int>(sources.size());
    return true;
}

void CBuildHtmlDlg::Report(const Conversion& done) {
    const ConvertResult& result = done.result;
    std::string page = FileName(result.pagePath);
    std::string folder = FolderOf(result.pagePath);
    switch (result.outcome) {
        case ConvertOutcome::PageWritten:
            m_lastPage = result.pagePath;
            if (CWnd* open = GetDlgItem(IDC_OPEN_PAGE)) open->EnableWindow(TRUE);
            SetResult("Wrote " + page, folder);
            if (result.stylesheet == StylesheetOutcome::NotWritable) {
                m_failures.push_back(
                    {kErrorWritingFile, result.stylesheetPath, result.stylesheetError});
            }
            break;
        case ConvertOutcome::SourceNotLoadable:
            SetResult(FileName(done.source) + ": " + kErrorLoadingFile, FolderOf(done.source));
            m_failures.push_back({kErrorLoadingFile, done.source, result.error});
            break;
        case ConvertOutcome::PageNotWritable:
            SetResult(page + ": " + kErrorWritingFile, folder);
            m_failures.push_back({kErrorWritingFile, result.pagePath, result.error});
            break;
        case ConvertOutcome::Cancelled:
            SetResult(Exists(result.pagePath)
                          ? "Cancelled: " + page + " is left as it was"
                          : "Cancelled: no page written for " + FileName(done.source),
                      folder);
            break;
    }
}

void CBuildHtmlDlg::EndBatch(bool showFailures) {
    KillTimer(kShowProgressTimer);
    KillTimer(kUpdateProgressTimer);
    m_progress.DestroyWindow();
    // A batch of several sources (unreadable folders counted among them) ends
    // with what it came to. So does one of a source and folders that gave
    // none, once it wrote a page, so that its last line names the page Open
    // Page opens, whichever came last.
    if (m_batchSize > 1 || (m_batchGiven > 1 && m_batchWritten > 0)) {
        std::string line = PagesWritten();
        // The folder is the last page's, named with it; a cancelled batch has no
        // room on its line to name that page, and its pages may lie in several.
        const bool cancelled = m_cancel.load();
        if (m_batchWritten > 0 && !cancelled) {
            line += (m_batchWritten == 1 ? ": " : ", the last: ") + FileName(m_lastPage);
        }
        SetResult(line, m_batchWritten > 0 && !cancelled ? FolderOf(m_lastPage) : std::string());
        // Open Page opens what the window names, and that line names none.
        if (cancelled) {
            m_lastPage.clear();
            if (CWnd* open = GetDlgItem(IDC_OPEN_PAGE)) open->EnableWindow(FALSE);
        }
    }
    m_busy = false;
    // Both buttons were taken while the batch ran, and the focus with them: it
    // goes back to Select File, so that the keys work again.
    if (CWnd* select = GetDlgItem(IDC_SELECT_FILE)) {
        select->EnableWindow(TRUE);
        select->SetFocus();
    }
    EndWaitCursor();
    if (showFailures) ShowFailures();
    m_failures.clear();
    m_batchSize = m_batchDone = m_batchWritten = m_batchGiven = 0;
    m_batchSeen.clear();
}

std::string CBuildHtmlDlg::PagesWritten() const {
    std::string pages = std::to_string(m_batchWritten);
    if (m_batchWritten != m_batchSize) pages += " of " + std::to_string(m_batchSize);
    pages += m_batchSize == 1 ? " page" : " pages";
    // A cancelled batch says so, for its sources were not all tried.
    return m_cancel.load() ? "Cancelled: " + pages + " written" : "Wrote " + pages;
}

void CBuildHtmlDlg::ShowFailures() {
    if (m_failures.empty()) return;
    std::vector<Failure> failures = std::move(m_failures);
    m_failures.clear();
    // A box's caption may be cut by the window manager: its text names each
    // file in full, with the reason.
    if (failures.size() == 1 && m_batchSize <= 1) {
        const Failure& failure = failures.front();
        std::string text = std::string(failure.what) + "\n" + Shown(failure.path) + ": " +
                           ReasonText(failure.error);
        MessageBox(text.c_str(), Shown(failure.path).c_str(), MB_ICONWARNING | MB_OK);
        return;
    }
    // A single failure outside a batch has the box above.
    const char* failed = failures.size() == 1 ? "; this failed:" : "; these failed:";
    std::string text = m_batchSize > 0 ? PagesWritten() + failed : "These failed:";
    for (size_t i = 0; i < failures.size() && i < kFailuresShown; ++i) {
        text += "\n" + std::string(failures[i].what) + ": " + Shown(failures[i].path) + ": " +
                ReasonText(failures[i].error);
    }
    if (failures.size() > kFailuresShown) {
        text += "\nand " + std::to_string(failures.size() - kFailuresShown) + " more";
    }
    MessageBox(text.c_str(), "Build HTML", MB_ICONWARNING | MB_OK);
}

void CBuildHtmlDlg::OnTimer(UINT_PTR id) {
    if (!m_conversion) return;
    if (id == kShowProgressTimer) {
        KillTimer(kShowProgressTimer);
        m_progress.Create();
        SetTimer(kUpdateProgressTimer, kUpdateProgressEveryMs);
    }
    if (m_conversion->folder) {
        std::string text = "Looking for sources in " + Shown(FolderName(m_conversion->source)) +
                           " (" + std::to_string(m_conversion->found.load()) + " found)";
        // The folder counts as one more file until its sources are known.
        m_progress.Show(text.c_str(), static_cast<double>(m_batchDone) / (m_batchSize + 1));
        return;
    }
    std::string text = "Converting " + Shown(FileName(m_conversion->source));
    if (m_batchSize > 1) {
        text += " (" + std::to_string(m_batchDone + 1) + " of " + std::to_string(m_batchSize) + ")";
    }
    uint64_t total = m_conversion->total.load();
    double part = total ? static_cast<double>(m_conversion->done.load()) / total : 0;
    // A batch of small files would leave the bar empty: it counts files there.
    if (m_batchSize > 1) part = (m_batchDone + part) / m_batchSize;
    m_progress.Show(text.c_str(), part);
}

void CBuildHtmlDlg::OnCancel() {
    if (m_conversion) {
        m_cancel.store(true);
        m_conversion.reset();  // waits for its thread
        m_queue.clear();
        // The window goes: nothing to show the failures in.
        EndBatch(false);
    }
    CDialog::OnCancel();
}

void CBuildHtmlDlg::SetResult(const std::string& line, const std::string& folder) {
    SetDlgItemText(IDC_RESULT, Shown(line).c_str());
    SetDlgItemText(IDC_RESULT_FOLDER, folder.empty() ? "" : Shown("in " + folder).c_str());
}
