// Functions of a library loaded at their first call (the program's way of
// keeping GStreamer and libphonenumber out of its start): this test program
// calls them only through such stand-ins.
#include <dlfcn.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <phonenumbers/phonenumberutil.h>
#include <string>

namespace
{

bool loaded(const char *library)
{
    void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// The very first call of a group goes through the loader: a variadic call with
// integer, floating-point (vector registers, counted in %al) and text
// arguments must reach the library intact.
TEST(LazyLibraries, TheFirstCallKeepsEveryArgument)
{
    gchar *text = g_strdup_printf("%d %.2f %s %.1f", 7, 0.25, "opus", -1.5);
    EXPECT_STREQ(text, "7 0.25 opus -1.5");
    g_free(text);
}

TEST(LazyLibraries, TheLibraryLoadsAtTheFirstCallAndEveryKindOfCallReachesIt)
{
    EXPECT_FALSE(loaded("libgstreamer-1.0.so.0"));

    gst_init(nullptr, nullptr);
    EXPECT_TRUE(loaded("libgstreamer-1.0.so.0"));
    EXPECT_TRUE(gst_is_initialized());

    // A variadic call with integers, a text and a floating-point value (passed
    // in vector registers, counted in %al): all arrive.
    GstStructure *structure = gst_structure_new("telvana/test", "rate", G_TYPE_INT, 48000, "name", G_TYPE_STRING,
        "opus", "gain", G_TYPE_DOUBLE, 0.25, "on", G_TYPE_BOOLEAN, TRUE, nullptr);
    ASSERT_NE(structure, nullptr);
    int rate = 0;
    EXPECT_TRUE(gst_structure_get_int(structure, "rate", &rate));
    EXPECT_EQ(rate, 48000);
    EXPECT_STREQ(gst_structure_get_string(structure, "name"), "opus");
    gboolean on = FALSE;
    EXPECT_TRUE(gst_structure_get_boolean(structure, "on", &on));
    EXPECT_TRUE(on);
    double gain = 0;
    EXPECT_TRUE(gst_structure_get(structure, "gain", G_TYPE_DOUBLE, &gain, nullptr));
    EXPECT_DOUBLE_EQ(gain, 0.25);
    gst_structure_free(structure);

    // Objects of the loaded library, through GObject's variadic setters.
    GstElement *pipeline = gst_pipeline_new("lazy");
    ASSERT_NE(pipeline, nullptr);
    g_object_set(pipeline, "name", "renamed", nullptr);
    gchar *name = gst_object_get_name(GST_OBJECT(pipeline));
    EXPECT_STREQ(name, "renamed");
    g_free(name);
    gst_object_unref(pipeline);
}

} // namespace

namespace
{

// C++ functions (member functions, a std::string out-parameter) go the same way.
TEST(LazyLibraries, CppFunctionsOfALibraryLoadedAtTheFirstCall)
{
    EXPECT_FALSE(loaded("libphonenumber.so.8"));
    const auto *util = i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    ASSERT_NE(util, nullptr);
    EXPECT_TRUE(loaded("libphonenumber.so.8"));
    std::string region;
    util->GetRegionCodeForCountryCode(44, &region);
    EXPECT_EQ(region, "GB");
    EXPECT_EQ(util->GetCountryCodeForRegion("UA"), 380);
}

} // namespace
