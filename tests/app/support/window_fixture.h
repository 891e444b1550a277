// Helpers shared by the window tests: spectra made in code, mouse events, a temp folder.
#pragma once

#include "spectra/spectrum.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <string>

// A spectrum of `count` points from `x0` in steps of `dx`, intensity from `y`.
inline kestrane::Spectrum MakeSpectrum(int id, const std::string& title, kestrane::Color color,
                                       int count, double x0, double dx,
                                       const std::function<double(int)>& y) {
    kestrane::Spectrum s;
    s.Id = id;
    s.Title = title;
    s.Color = color;
    for (int i = 0; i < count; ++i) {
        s.Points.push_back({x0 + dx * i, y(i)});
    }
    return s;
}

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void Press(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(w, QEvent::MouseButtonPress, pos, button, button);
}

inline void Move(QWidget* w, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton) {
    SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

inline void Release(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}
