// The fuzz targets' application-data folder: a folder of their own under the
// temporary folder. The product's version lives beside code that needs
// JUCE's windowing, which this lane does not compile.

#include "AppDataDirectory.h"

juce::File getAppDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quillmere-fuzz");
}
