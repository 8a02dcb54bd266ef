#include "media/gst_runtime.h"

#include <dlfcn.h>
#include <ifaddrs.h>
#include <memory>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <thread>
#include <utility>

namespace telvana::media::gst_runtime
{

namespace
{

// Calls carry no video, yet a device monitor that asks for video sources
// (Qt Multimedia's does) starts every video device provider, and each loads
// its plug-in and the libraries behind it for the life of the process.
void leaveOutVideoDeviceProviders()
{
    static const char *const providers[]
        = { "v4l2deviceprovider", "vulkandeviceprovider", "decklinkdeviceprovider", "uvch264deviceprovider" };
    GstRegistry *registry = gst_registry_get();
    for (const char *name : providers) {
        if (GstPluginFeature *feature = gst_registry_lookup_feature(registry, name)) {
            gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
            gst_object_unref(feature);
        }
    }
}

} // namespace

void ensureInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gst_is_initialized()) {
            gst_init(nullptr, nullptr);
        }
        leaveOutVideoDeviceProviders();
    });
}

bool hasElement(const char *factoryName)
{
    ensureInitialized();
    GstElementFactory *factory = gst_element_factory_find(factoryName);
    if (!factory) {
        return false;
    }
    gst_object_unref(factory);
    return true;
}

bool onlyLoopbackAvailable()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) {
        return true;
    }
    bool other = false;
    for (ifaddrs *it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || !(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) {
            continue;
        }
        const int family = it->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6) {
            other = true;
            break;
        }
    }
    freeifaddrs(list);
    return !other;
}

QStringList localAddressesFor(const QStringList &configured)
{
    if (!configured.isEmpty()) {
        return configured;
    }
    const QString fromEnvironment = qEnvironmentVariable("TELVANA_MEDIA_LOCAL_ADDRESSES");
    if (!fromEnvironment.trimmed().isEmpty()) {
        QStringList addresses;
        for (const QString &part : fromEnvironment.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            addresses.append(part.trimmed());
        }
        return addresses;
    }
    if (onlyLoopbackAvailable()) {
        return { QStringLiteral("127.0.0.1") };
    }
    return {};
}

namespace
{

// libnice is loaded by GStreamer's nice plug-in; we reach the three functions
// we need through the dynamic loader instead of building against its headers.
struct NiceApi {
    void *(*addressNew)() = nullptr;
    void (*addressFree)(void *) = nullptr;
    gboolean (*addressSetFromString)(void *, const gchar *) = nullptr;
    gboolean (*agentAddLocalAddress)(GObject *, const void *) = nullptr;
    bool ok() const { return addressNew && addressFree && addressSetFromString && agentAddLocalAddress; }
};

const NiceApi &niceApi()
{
    static NiceApi api = [] {
        NiceApi result;
        void *handle = dlopen("libnice.so.10", RTLD_NOW | RTLD_NOLOAD);
        if (!handle) {
            handle = dlopen("libnice.so.10", RTLD_NOW);
        }
        if (!handle) {
            return result;
        }
        result.addressNew = reinterpret_cast<void *(*)()>(dlsym(handle, "nice_address_new"));
        result.addressFree = reinterpret_cast<void (*)(void *)>(dlsym(handle, "nice_address_free"));
        result.addressSetFromString
            = reinterpret_cast<gboolean (*)(void *, const gchar *)>(dlsym(handle, "nice_address_set_from_string"));
        result.agentAddLocalAddress
            = reinterpret_cast<gboolean (*)(GObject *, const void *)>(dlsym(handle, "nice_agent_add_local_address"));
        return result;
    }();
    return api;
}

} // namespace

bool addLocalAddresses(GstElement *webrtcbin, const QStringList &addresses)
{
    if (addresses.isEmpty()) {
        return true;
    }
    GObject *ice = nullptr;
    g_object_get(webrtcbin, "ice-agent", &ice, nullptr);
    if (!ice) {
        return false;
    }
    bool ok = false;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
        GObject *agent = nullptr;
        g_object_get(ice, "agent", &agent, nullptr);
        const NiceApi &api = niceApi();
        if (agent && api.ok()) {
            ok = true;
            for (const QString &text : addresses) {
                void *address = api.addressNew();
                const QByteArray utf8 = text.toUtf8();
                ok = api.addressSetFromString(address, utf8.constData()) && api.agentAddLocalAddress(agent, address)
                    && ok;
                api.addressFree(address);
            }
        }
        if (agent) {
            g_object_unref(agent);
        }
    }
    g_object_unref(ice);
    return ok;
}

namespace
{

std::mutex g_warmUpMutex;
bool g_warmUpStarted = false;
std::thread *g_warmUpThread = nullptr;

} // namespace

void startWarmUp()
{
    std::lock_guard lock(g_warmUpMutex);
    if (g_warmUpStarted) {
        return;
    }
    g_warmUpStarted = true;
    ensureInitialized();
    g_warmUpThread = new std::thread([] {
        // A DTLS decoder without a certificate of its own takes the process's
        // generated one, making it if it is not there yet. The call
        // pipeline's other plug-ins (ICE, SRTP, RTP, Opus, with NSS, GnuTLS
        // and GUPnP behind them: 7 MiB resident for the life of the process)
        // are loaded with the first call's pipeline, in some 40 ms: a
        // session that only chats never pays for them.
        if (GstElement *element = gst_element_factory_make("dtlsdec", nullptr)) {
            gst_object_unref(gst_object_ref_sink(element));
        }
    });
}

void waitForWarmUp()
{
    std::unique_ptr<std::thread> thread;
    {
        std::lock_guard lock(g_warmUpMutex);
        thread.reset(std::exchange(g_warmUpThread, nullptr));
    }
    if (thread && thread->joinable()) {
        thread->join();
    }
}

QString errorText(GError *error, const QString &fallback)
{
    if (error && error->message) {
        return QString::fromUtf8(error->message);
    }
    return fallback;
}

} // namespace telvana::media::gst_runtime
