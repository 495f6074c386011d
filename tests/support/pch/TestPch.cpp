// The precompiled header of the test programs is made with this program.
int main()
{
    return 0;
}
