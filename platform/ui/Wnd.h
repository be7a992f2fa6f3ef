// Windows, their message maps, menus and rectangles.
#pragma once

#include <string>
#include <vector>

#include "AfxTypes.h"
#include "String.h"

class QWidget;
class QPainter;
class CCmdTarget;

// One row of a message map: a message (and for WM_COMMAND, a control or command
// id) and the member handler it goes to.
struct AFX_MSGMAP_ENTRY {
    UINT message;
    UINT id;
    LRESULT (*handler)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

// A class's message map and the map of its base class, searched after it.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*base)();
    const AFX_MSGMAP_ENTRY* entries;  // ended by a row whose handler is null
};

// Anything that takes messages through a message map.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Looks for a handler in this object's maps, the most derived class first;
    // false when none takes the message.
    bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// In a class declaration: the class has a message map of its own.
#define DECLARE_MESSAGE_MAP()                    \
protected:                                       \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Around the rows of a class's message map, in its source file.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                  \
        using ThisClass [[maybe_unused]] = theClass;                                   \
        using TheBaseClass = baseClass;                                                \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                        \
    {0, 0, nullptr}};                                                            \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                 \
    }

// The rows. Each calls the handler of the class the map belongs to.
#define ON_WM_PAINT()                                                                 \
    {WM_PAINT, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                      \
         static_cast<ThisClass*>(t)->OnPaint();                                       \
         return 0;                                                                    \
     }},
#define ON_WM_SYSCOMMAND()                                                            \
    {WM_SYSCOMMAND, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {             \
         static_cast<ThisClass*>(t)->OnSysCommand(static_cast<UINT>(w), l);           \
         return 0;                                                                    \
     }},
#define ON_WM_QUERYDRAGICON()                                                         \
    {WM_QUERYDRAGICON, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {              \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(t)->OnQueryDragIcon()); \
     }},
#define ON_COMMAND(id, memberFn)                                                      \
    {WM_COMMAND, static_cast<UINT>(id), [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(t)->memberFn();                                      \
         return 0;                                                                    \
     }},
#define ON_BN_CLICKED(id, memberFn) ON_COMMAND(id, memberFn)

class CRect {
public:
    CRect() = default;
    CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }

    int left = 0, top = 0, right = 0, bottom = 0;
};

class CWnd;

// A menu of command items and separators.
class CMenu {
public:
    struct Item {
        UINT flags;  // MF_STRING or MF_SEPARATOR
        UINT id;
        std::string text;  // "&" marks the mnemonic
    };

    BOOL AppendMenu(UINT flags, UINT id = 0, const char* text = nullptr);
    int GetMenuItemCount() const { return static_cast<int>(items_.size()); }
    const std::vector<Item>& Items() const { return items_; }

private:
    std::vector<Item> items_;
};

// A window of the program. The toolkit's widget exists while the window is up.
class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Handles the message through the message maps, or else by default.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Shows a message box owned by this window; returns the id of the button
    // that ended it (IDOK, IDCANCEL, IDYES, ...).
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
    // The window's system menu, or null when the window has none. It holds
    // "Close"; items appended to it reach OnSysCommand with their ids. The
    // right mouse button or Shift+F10 shows it.
    CMenu* GetSystemMenu(BOOL revert);
    void GetClientRect(CRect* rect) const;
    BOOL IsIconic() const;
    // Sets the window's big (32-pixel) or small (16-pixel) icon: WM_SETICON.
    HICON SetIcon(HICON icon, BOOL bigIcon) {
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        return icon;
    }
    void SetWindowText(const char* text);
    CString GetWindowText() const;
    void ShowSystemMenu();

    // The toolkit's widget; null while the window is not up.
    QWidget* GetSafeHwnd() const { return widget_; }
    // The painter of the paint under way, for CPaintDC; null outside a paint.
    QPainter* ActivePainter() const { return painter_; }

    // Where and which icons the last paint drew, for those who check drawing.
    struct IconDraw {
        int x, y;
        HICON icon;
    };
    const std::vector<IconDraw>& LastPaintIcons() const { return lastPaintIcons_; }
    void RecordIconDraw(int x, int y, HICON icon) { lastPaintIcons_.push_back({x, y, icon}); }

    // Called by the layer's widgets.
    void PaintFromToolkit(QPainter* painter);

protected:
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnSysCommand(UINT id, LPARAM lParam);
    void Attach(QWidget* widget);
    void Detach();

    bool hasSystemMenu_ = false;
    CMenu systemMenu_;

private:
    QWidget* widget_ = nullptr;
    QPainter* painter_ = nullptr;
    std::vector<IconDraw> lastPaintIcons_;
};

// The icon size the desktop uses, in pixels: SM_CXICON, SM_CYICON, SM_CXSMICON,
// SM_CYSMICON; 0 for any other metric.
int GetSystemMetrics(int index);
