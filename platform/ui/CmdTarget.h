// SPDX-License-Identifier: MIT
// Message maps, and CCmdTarget, anything that takes messages through one.
#pragma once

#include "AfxTypes.h"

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
#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Around the rows of a class's message map, in its source file.
// clang-format off
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                      \
        {0, 0, nullptr}};                                                      \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                               \
    }
// clang-format on

// The rows. Each calls the handler of the class the map belongs to.
#define ON_WM_PAINT()                                            \
    {WM_PAINT, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(t)->OnPaint();                  \
         return 0;                                               \
     }},
#define ON_WM_SYSCOMMAND()                                                  \
    {WM_SYSCOMMAND, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {   \
         static_cast<ThisClass*>(t)->OnSysCommand(static_cast<UINT>(w), l); \
         return 0;                                                          \
     }},
#define ON_WM_QUERYDRAGICON()                                                             \
    {WM_QUERYDRAGICON, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                  \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(t)->OnQueryDragIcon()); \
     }},
// OnTimer(UINT_PTR id): a timer of SetTimer has elapsed.
#define ON_WM_TIMER()                                                   \
    {WM_TIMER, 0, [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {      \
         static_cast<ThisClass*>(t)->OnTimer(static_cast<UINT_PTR>(w)); \
         return 0;                                                      \
     }},
// OnDropFiles(HDROP drop): files were dropped on a window that accepts them.
#define ON_WM_DROPFILES()                                                     \
    {WM_DROPFILES, 0, [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {        \
         static_cast<ThisClass*>(t)->OnDropFiles(reinterpret_cast<HDROP>(w)); \
         return 0;                                                            \
     }},
// LRESULT memberFn(WPARAM, LPARAM): a message of the program's own (WM_APP + n).
#define ON_MESSAGE(message, memberFn)                                                  \
    {static_cast<UINT>(message), 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT { \
         return static_cast<ThisClass*>(t)->memberFn(w, l);                            \
     }},
#define ON_COMMAND(id, memberFn)                                                       \
    {WM_COMMAND, static_cast<UINT>(id), [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(t)->memberFn();                                       \
         return 0;                                                                     \
     }},
#define ON_BN_CLICKED(id, memberFn) ON_COMMAND(id, memberFn)
