// SPDX-License-Identifier: MIT

#include "DC.h"

#include <QPainter>
#include <QWidget>

#include "UiPrivate.h"
#include "Wnd.h"

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    if (!icon || !window_) return FALSE;
    // Without an active painter the icon is skipped, yet the result is still TRUE.
    if (QPainter* painter = window_->ActivePainter()) painter->drawPixmap(x, y, icon->large);
    return TRUE;
}

void CDC::FillBackground(const CRect& rect) {
    // Both are null without a window, and the fill is then skipped silently, as it is without an
    // active painter.
    QPainter* painter = window_ ? window_->ActivePainter() : nullptr;
    QWidget* widget = window_ ? window_->GetSafeHwnd() : nullptr;
    if (painter && widget) {
        painter->fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()),
                          widget->palette().window());
    }
}
