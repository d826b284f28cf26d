// What must hold of a viewer's record after every operation, checked against an independent count
// of the file's display lines.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "window/viewstate.h"

namespace testing_support {

class Invariants {
public:
    // The bytes of the viewed file, as the test wrote them.
    explicit Invariants(std::string text = std::string()) : text_(std::move(text)) {}

    // The file now holds other bytes (grown, truncated, replaced).
    void SetText(std::string text);
    // A load from the top started a new block table (Home, word wrap, DispFile, a new font).
    void Reloaded();
    // The layout changed without a reload (a resize with word wrap on): the table was made for the
    // old one, so its entries are not compared until the next reload.
    void LayoutChanged() { layoutKnown_ = false; }

    // The record's own rules: bufferStart a multiple of HalfSize, cursor within the buffer, block
    // inside the table, lineInBlock inside its block, block starts never falling up to the highest
    // block reached (after a layout change, up to the top line's block); and, while the layout is
    // the one the table was made in, every recorded block start and the top line as the
    // independent count of the file's display lines gives them.
    ::testing::AssertionResult Check(const ViewState* state);

    DWORD highestBlock() const { return highest_; }

private:
    const std::vector<DWORD>& StartsFor(const ViewState* state);

    std::string text_;
    DWORD highest_ = 0;
    DWORD blockLength_ = LinesPerBlock;
    bool layoutKnown_ = true;
    // Display line starts per layout: word wrap, client width, font face and height.
    std::map<std::tuple<int, int, std::string, LONG>, std::vector<DWORD>> starts_;
};

}  // namespace testing_support
