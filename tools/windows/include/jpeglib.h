/* Seen first on the Windows build's include path, in front of libjpeg's own.
   JUCE includes <jpeglib.h> inside a namespace and then uses that namespace's
   `boolean`. With MinGW the Windows headers have already declared ::boolean,
   so libjpeg skips its own typedef and the namespace would have none. The
   typedef names the same type as the Windows one, so repeating it is harmless
   wherever else this header is included. */
typedef unsigned char boolean;
#include_next <jpeglib.h>
