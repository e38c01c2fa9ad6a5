#pragma once
// Lets the event loop run until a condition holds or the time is up, for tests that wait for
// timers, worker threads or another process.
#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <functional>

// Answers pronto's last answer.
inline bool EsperarEventos(const std::function<bool()>& pronto,
                           std::chrono::milliseconds limite = std::chrono::seconds(20)) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fim) {
    if (pronto()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return pronto();
}
