// Times painting one screen of the Files page holding a 100,000-blob tree
// (1,000 folders of 100 files, all open), first paint and warm paints.
// Prints the figures; not a test.

#include "FileManagerView.h"
#include "SubtreeBuilder.h"
#include "TestPageServices.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
// One node of the in-memory tree handed to SubtreeBuilder::rebuild. Children are held by value, so
// each node owns its whole subtree and copying a node copies everything below it.
struct Node
{
    std::string name, path;
    bool isFolder = false;
    juce::int64 sizeBytes = 0;
    FileChangeType changeType = FileChangeType::none;
    std::vector<Node> children;
};

// Builds a nameless root with `folders` folders of `filesPerFolder` files each, so 1000 × 100
// gives the 100,000 blobs the output reports. File i gets 1000 + i × 517 bytes; for example, file
// 2 gets 2034 bytes. File paths are "folder <f>/take <i>.wav".
Node makeTree (int folders, int filesPerFolder)
{
    Node root;
    root.isFolder = true;
    for (int f = 0; f < folders; ++f)
    {
        Node folder;
        folder.isFolder = true;
        folder.name = "folder " + std::to_string (f);
        folder.path = folder.name;
        for (int i = 0; i < filesPerFolder; ++i)
        {
            Node file;
            file.name = "take " + std::to_string (i) + ".wav";
            file.path = folder.path + "/" + file.name;
            file.sizeBytes = 1000 + i * 517;
            folder.children.push_back (std::move (file));
        }
        root.children.push_back (std::move (folder));
    }
    return root;
}

// Returns the elapsed time in milliseconds as a double, so paints shorter than a millisecond keep
// their fraction.
double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;

    filemanager::PageEnvironment environment;
    environment.tempRoot = juce::File::createTempFile ("bench");   // no drag folder there
    environment.appDataRoot = environment.tempRoot;
    FileManagerView page (testPageServices(), environment);
    page.setSize (600, 700);

    // Icons and fonts are made on the first paint of the process: not counted.
    juce::ignoreUnused (page.createComponentSnapshot (page.getLocalBounds()));

    // Only the rebuild below is timed, not the building of this tree.
    const auto tree = makeTree (1000, 100);
    auto* root = page.getRows().personalRootItem;
    const auto buildStart = std::chrono::steady_clock::now();
    filemanager::SubtreeBuilder::rebuild (*root, tree, &page, page.nowMs(), nullptr, {});
    const auto buildMs = msSince (buildStart);

    std::vector<double> paints;
    // Snapshot 0 is the first paint after the rebuild. Snapshots 1 to 20 are warm paints of the
    // same screen.
    for (int i = 0; i < 21; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto image = page.createComponentSnapshot (page.getLocalBounds());
        paints.push_back (msSince (start));
        juce::ignoreUnused (image);
    }

    const auto first = paints.front();
    // The sort starts at index 1, so the first paint stays at the front and only the 20 warm runs
    // are ordered. paints[10] is then the tenth smallest warm run, which is the lower of the two
    // middle values.
    std::sort (paints.begin() + 1, paints.end());
    std::printf ("rows built: %d blobs in %.1f ms\n", 100000, buildMs);
    std::printf ("paint one screen: first %.2f ms, median %.2f ms, worst %.2f ms (20 runs, the first after the rebuild)\n",
                 first, paints[10], paints.back());
    // Deletes the 100,000 rows explicitly before the page and the GUI initialiser go out of scope.
    page.getRows().personalRootItem->clearSubItems();
    return 0;
}
