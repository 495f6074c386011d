// The precompiled header of the libraries is made with this file.
namespace quillmere_pch
{
int anchor = 0;
}
