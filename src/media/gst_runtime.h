#pragma once

#include <QString>
#include <QStringList>
#include <gst/gst.h>

namespace telvana::media
{

// Process-wide GStreamer set-up and small helpers shared by the media classes.
namespace gst_runtime
{

// Initialises GStreamer once per process (safe to call from any class), with
// the video device providers left out of device monitors (calls carry no
// video): done before Qt Multimedia's monitor starts, they are never loaded.
void ensureInitialized();

// True when the element factory exists (a plug-in may be missing on a machine).
bool hasElement(const char *factoryName);

// True when the machine has no network interface up besides loopback; ICE
// then needs the loopback address as a host candidate or it never starts.
bool onlyLoopbackAvailable();

// The host-candidate addresses a session uses: the configured ones; else
// those of TELVANA_MEDIA_LOCAL_ADDRESSES (comma-separated, for test rigs);
// else loopback on a machine with no other interface; else none (libnice
// then picks every interface itself).
QStringList localAddressesFor(const QStringList &configured);

// Adds the addresses as local host-candidate addresses of webrtcbin's ICE
// agent. Must run before gathering starts. Gives false when the agent could
// not be reached (then libnice picks its own addresses).
bool addLocalAddresses(GstElement *webrtcbin, const QStringList &addresses);

// The first call of a process would wait for GStreamer to generate the DTLS
// certificate that all its DTLS elements share (an RSA key, 100 to 400 ms).
// The first start generates it on a worker thread; later starts do nothing.
// The wait returns once that thread is done (at once when none runs); call it
// before the process ends.
void startWarmUp();
void waitForWarmUp();

// Error text of a GError, or the fallback.
QString errorText(GError *error, const QString &fallback);

} // namespace gst_runtime

} // namespace telvana::media
