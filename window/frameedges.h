#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <QWindow>
#include <Qt>

namespace qirt::window {

// The window edges that a point lies on: pressing there resizes the frameless window.
inline Qt::Edges frameEdgesAt(QPoint pos, QSize size) {
    constexpr int kMargin = 4;
    Qt::Edges edges;
    if (pos.x() < kMargin) {
        edges |= Qt::LeftEdge;
    }
    if (pos.x() >= size.width() - kMargin) {
        edges |= Qt::RightEdge;
    }
    if (pos.y() < kMargin) {
        edges |= Qt::TopEdge;
    }
    if (pos.y() >= size.height() - kMargin) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

inline Qt::CursorShape cursorForEdges(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool mainDiagonal = ((edges & Qt::LeftEdge) && (edges & Qt::TopEdge)) ||
                                  ((edges & Qt::RightEdge) && (edges & Qt::BottomEdge));
        return mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal) {
        return Qt::SizeHorCursor;
    }
    return vertical ? Qt::SizeVerCursor : Qt::ArrowCursor;
}

// A press at pos, in widget's coordinates, on the frame edges of widget's window: starts the
// window system's resize of the frameless window. True when it did.
inline bool startFrameResize(QWidget* widget, QPoint pos) {
    QWidget* top = widget->window();
    const Qt::Edges edges = frameEdgesAt(widget->mapTo(top, pos), top->size());
    return edges && !top->isMaximized() && top->windowHandle()->startSystemResize(edges);
}

// The pointer over widget at pos: the resize pointer on the frame edges of its window, the arrow
// elsewhere and while the window is maximised.
inline void showFrameCursor(QWidget* widget, QPoint pos) {
    QWidget* top = widget->window();
    const Qt::Edges edges = frameEdgesAt(widget->mapTo(top, pos), top->size());
    widget->setCursor(top->isMaximized() ? Qt::ArrowCursor : cursorForEdges(edges));
}

// Resizes a frameless window from its edges: installed on a widget, it takes the presses and
// pointer moves that reach the widget (its own, and those its children leave to it) and passes
// them on.
class FrameEdgeFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
        if (widget == nullptr || mouse == nullptr) {
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            startFrameResize(widget, mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
            showFrameCursor(widget, mouse->position().toPoint());
        }
        return false;
    }
};

} // namespace qirt::window
