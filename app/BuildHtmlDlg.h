// SPDX-License-Identifier: MIT
// The main window: "Select File" converts a source to its page beside it, and
// the window says what became of it. Sources dropped on the window, or given on
// the command line, are converted the same way, one after the other; a folder
// is walked for its sources in its turn, off the interface thread as well.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Afx.h"
#include "ConvertFile.h"
#include "ProgressDlg.h"
#include "Resource.h"

class CBuildHtmlDlg : public CDialog {
public:
    explicit CBuildHtmlDlg(CWnd* parent = nullptr);
    // Stops a conversion under way first; its older page stays as it was.
    ~CBuildHtmlDlg() override;

    enum { IDD = IDD_BUILD_HTML };

    // Files to convert once the dialog shows, as if picked one after the other;
    // a folder gives the C and C++ sources below it.
    void ConvertWhenShown(std::vector<std::string> paths);

protected:
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT id, LPARAM lParam);
    // Draws the icon in the middle of the window while it is minimised.
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    // Asks for a source file and converts it.
    void OnSelectFile();
    // Opens the page written last in the desktop's web browser.
    void OnOpenPage();
    void OnDropFiles(HDROP drop);
    void OnTimer(UINT_PTR id);
    // A conversion or a folder's walk has ended: says how, and starts the next
    // one.
    LRESULT OnConversionDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnPageNotShown(WPARAM wParam, LPARAM lParam);
    // Escape or the close box: a conversion under way stops first.
    void OnCancel() override;

    HICON m_hIcon;

    DECLARE_MESSAGE_MAP()

private:
    struct Conversion;
    struct Failure {
        const char* what;  // kErrorLoadingFile, kErrorWritingFile or kErrorReadingFolder
        std::string path;
        int error;  // see ReasonText
    };
    struct Queued {
        std::string path;
        bool folder;  // walked for its sources when its turn comes
        // For a source a walk found, the folder the walk began from (see
        // ConvertOptions::walkedFrom).
        WalkedFolder walkedFrom;
        // Which call of Convert queued it (one drop, one pick, the files of the
        // command line); a folder's sources take its number.
        int given;
    };

    // Queues the files (a folder: its sources) and starts converting when idle;
    // a relative path is taken from the working folder.
    void Convert(const std::vector<std::string>& given);
    void StartNext();
    // Notes what queued is: a source by its name in its folder and a folder by
    // itself, whatever their paths. True the first time it comes in what was
    // given with it, and when it cannot be looked at (its conversion or walk
    // says why). A source given twice at once, by two paths or by name and in
    // a folder given too, is queued and counted once, and a folder walked
    // once; given again later, perhaps changed since, it is converted again.
    bool NoteFirstTimeGiven(const Queued& queued);
    void Report(const Conversion& done);
    // A folder's walk has ended: its sources come next, in the walk's order.
    // False when the batch was cancelled meanwhile.
    bool TakeSources(const Conversion& walk);
    // Ends the batch under way; with showFailures, what failed in it is shown.
    void EndBatch(bool showFailures);
    // "Wrote N of M pages" of the batch, or "Cancelled: N of M pages written".
    std::string PagesWritten() const;
    // One source's failure gets a box of its own, as it always did; the
    // failures of a batch are shown together, in one box.
    void ShowFailures();
    void SetResult(const std::string& line, const std::string& folder);

    std::vector<std::string> m_whenShown;
    std::deque<Queued> m_queue;
    std::unique_ptr<Conversion> m_conversion;  // the one under way, if any
    std::atomic<bool> m_cancel{false};         // set to stop the batch under way
    std::vector<Failure> m_failures;           // of the batch under way
    CProgressDlg m_progress;
    bool m_busy = false;  // a batch is under way
    int m_batchSize = 0;
    int m_batchDone = 0;
    int m_batchWritten = 0;
    int m_batchGiven = 0;  // the sources and folders given, before any walk
    int m_given = 0;       // the calls of Convert so far
    // What the batch came to, by the number of its Convert call: a source's
    // folder's device and inode and its name, or a folder's own and "".
    std::set<std::tuple<int, uint64_t, uint64_t, std::string>> m_batchSeen;
    std::string m_lastPage;                 // full path of the page of this batch written last
    std::vector<std::string> m_pagesAsked;  // the pages Open Page asked the desktop to show
};
