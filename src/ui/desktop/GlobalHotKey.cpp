#include "ui/desktop/GlobalHotKey.h"

#include "model/AppPreferences.h"

namespace torvik {

GlobalHotKey::GlobalHotKey(std::unique_ptr<KeyGrabber> grabber, Loop& loop, QObject* parent)
    : QObject(parent), m_grabber(std::move(grabber)), m_loop(loop) {
  m_grabber->onPressed = [this] {
    // A grab kept while recording must not toggle the panel meanwhile.
    if (m_action && !m_isRecording) {
      m_action();
    }
  };
  // A refusal that comes after the grab reads as taken; the next sync tries again.
  m_grabber->onRefused = [this] {
    if (m_registered) {
      m_registered.reset();
      Q_EMIT isActiveChanged();
      Q_EMIT registeredChanged();
      setTaken(true);
      scheduleRetry();
    }
  };
}

GlobalHotKey::~GlobalHotKey() {
  cancelRetry();
  if (m_defaults) {
    m_defaults->changed().disconnect(m_followed);
  }
  m_grabber->onPressed = nullptr;
  m_grabber->onRefused = nullptr;
  release();
}

void GlobalHotKey::start(std::shared_ptr<ObservedDefaults> defaults, std::function<void()> action) {
  if (m_started) {
    return;
  }
  m_started = true;
  m_defaults = std::move(defaults);
  m_action = std::move(action);
  m_followed = m_defaults->changed().connect([this](const std::string& key) {
    if (key == AppPreferences::Keys::kOpenPanelHotKey || key == AppPreferences::Keys::kPanelShortcut) {
      sync();
    }
  });
  sync();
}

void GlobalHotKey::sync() {
  if (!m_defaults) {
    return;
  }
  cancelRetry();
  // Told once, after the change: a swap of one shortcut for another never reads as inactive.
  const bool wasActive = isActive();
  const std::optional<PanelShortcut> was = m_registered;
  grabAsStored();
  if (wasActive != isActive()) {
    Q_EMIT isActiveChanged();
  }
  if (was != m_registered) {
    Q_EMIT registeredChanged();
  }
}

void GlobalHotKey::grabAsStored() {
  const bool hotKeyOn = AppPreferences::loadOpenPanelHotKey(*m_defaults);
  if (m_isRecording && hotKeyOn && m_registered && m_grabber->keepsGrabWhileRecording()) {
    return;
  }
  const bool wanted = hotKeyOn && !m_isRecording;
  if (!wanted) {
    release();
    if (!m_isRecording) {
      setTaken(false);
    }
    return;
  }
  const PanelShortcut shortcut = PanelShortcut::load(*m_defaults);
  if (m_registered == shortcut) {
    return;
  }
  release();
  if (m_grabber->grab(shortcut)) {
    m_registered = shortcut;
    setTaken(false);
  } else {
    setTaken(true);
    scheduleRetry();
  }
}

void GlobalHotKey::setRecording(bool recording) {
  if (m_isRecording == recording) {
    return;
  }
  m_isRecording = recording;
  Q_EMIT isRecordingChanged();
  sync();
}

void GlobalHotKey::release() {
  if (m_registered) {
    m_grabber->release();
    m_registered.reset();
  }
}

void GlobalHotKey::setTaken(bool taken) {
  const bool notOffered = taken && m_grabber->refusal() == GrabRefusal::notOffered;
  if (m_isTaken != taken || m_notOffered != notOffered) {
    m_isTaken = taken;
    m_notOffered = notOffered;
    Q_EMIT isTakenChanged();
  }
}

void GlobalHotKey::scheduleRetry() {
  // No desktop tells when another program lets a key go; asking again is cheap where the grab
  // asks nobody, and only runs while the shortcut is taken.
  if (m_retry || !m_grabber->canRetry()) {
    return;
  }
  m_retry = m_loop.after(kRetryInterval, [this] {
    m_retry.reset();
    if (m_isTaken && !m_isRecording) {
      sync();
    }
  });
}

void GlobalHotKey::cancelRetry() {
  if (m_retry) {
    m_loop.cancel(*m_retry);
    m_retry.reset();
  }
}

} // namespace torvik
