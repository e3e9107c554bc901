/*
 * Builds code tables and writes values with them. FromValues cuts values into symbols, counts
 * them, forms a Huffman tree and flattens it to pre-order; FromTree turns such a list into both
 * the serialised block and the symbol-to-path map. put_value later cuts a value the same way and
 * looks each symbol up in that map, so the cutting in both places must stay identical.
 */
#include "tests/support/geometry_writer/huffman_writer.h"

#include <queue>
#include <stdexcept>
#include <tuple>

namespace vi::geomw {
namespace {

// Returns take bits starting at bit from. The two guards avoid shifts by 64 or more, which are
// undefined.
uint32_t chunk_of(uint64_t value, unsigned from, unsigned take) {
    if (from >= 64)
        return 0;
    const uint64_t mask = take >= 64 ? ~0ull : ((1ull << take) - 1);
    return static_cast<uint32_t>((value >> from) & mask);
}

Bytes zthf_header(unsigned e, unsigned d, uint32_t node_count, uint32_t escape) {
    ByteWriter w;
    w.tag("ZTHF");
    w.u8(1);
    w.u8(e);
    w.u16(d);
    w.u32(node_count);
    w.u32(escape);
    return w.take();
}

} // namespace

CodeTable CodeTable::Raw(unsigned d) {
    CodeTable t;
    t.raw_ = true;
    t.d_ = d;
    ByteWriter w;
    w.tag("ZTHN");
    w.u16(d);
    t.block_ = w.take();
    return t;
}

CodeTable CodeTable::FromTree(unsigned e, unsigned d, uint32_t escape, const std::vector<TreeNode>& preorder,
                              uint32_t node_count_override) {
    CodeTable t;
    t.raw_ = false;
    t.e_ = e;
    t.d_ = d;
    t.escape_ = escape;
    BitWriter tree;
    // Walk the pre-order list keeping the path to each node: a stack of paths still waiting for a right
    // child.
    std::vector<std::vector<uint8_t>> waiting;
    std::vector<uint8_t> path;
    for (const TreeNode& n : preorder) {
        tree.bit(n.inner ? 1 : 0);
        if (n.inner) {
            // The right child's path is saved while the walk goes left. For inner, A, inner, B, C
            // the leaves get the paths 0, 10 and 11.
            std::vector<uint8_t> right = path;
            right.push_back(1);
            waiting.push_back(right);
            path.push_back(0);
            continue;
        }
        tree.put(n.symbol, e);
        // When a symbol has several leaves, the first one keeps the code.
        if (!t.codes_.count(n.symbol))
            t.codes_[n.symbol] = path;
        // No right child is waiting, so the tree is complete and later list entries are not
        // written.
        if (waiting.empty())
            break;
        path = waiting.back();
        waiting.pop_back();
    }
    ByteWriter w;
    w.append(zthf_header(
        e, d, node_count_override ? node_count_override : static_cast<uint32_t>(preorder.size()), escape));
    w.append(tree.bytes());
    t.block_ = w.take();
    return t;
}

CodeTable CodeTable::FromValues(unsigned e, unsigned d, const std::map<uint32_t, uint64_t>& value_counts,
                                uint32_t escape) {
    std::map<uint32_t, uint64_t> symbols;
    // The last chunk may be short: d = 10 and e = 4 cut into 4, 4 and 2 bits. e must not be 0, or
    // the loop would not advance.
    for (const auto& [value, count] : value_counts)
        for (unsigned done = 0; done < d; done += e)
            symbols[chunk_of(value, done, std::min(e, d - done))] += count;
    // Gives the escape a leaf even if no value needs it, which also keeps the queue from being
    // empty below.
    symbols[escape] += 1;

    struct Node {
        int left = -1, right = -1;
        uint32_t symbol = 0;
    };
    std::vector<Node> nodes;
    using Item = std::tuple<uint64_t, int, int>; // count, order, node
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    // Breaks ties between equal counts by insertion order, so the same counts give the same tree.
    int order = 0;
    for (const auto& [symbol, count] : symbols) {
        nodes.push_back({-1, -1, symbol});
        queue.push({count, order++, static_cast<int>(nodes.size()) - 1});
    }
    while (queue.size() > 1) {
        auto [c1, o1, n1] = queue.top();
        queue.pop();
        auto [c2, o2, n2] = queue.top();
        queue.pop();
        nodes.push_back({n1, n2, 0});
        queue.push({c1 + c2, order++, static_cast<int>(nodes.size()) - 1});
    }
    std::vector<TreeNode> preorder;
    std::vector<int> stack{std::get<2>(queue.top())};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (nodes[n].left < 0) {
            preorder.push_back({false, nodes[n].symbol});
            continue;
        }
        preorder.push_back({true, 0});
        // Right goes on the stack first so that left comes off first, as pre-order needs.
        stack.push_back(nodes[n].right);
        stack.push_back(nodes[n].left);
    }
    return FromTree(e, d, escape, preorder);
}

void CodeTable::put_symbol(BitWriter& w, uint32_t symbol) const {
    auto it = codes_.find(symbol);
    // The escape symbol's own path announces raw bits, so a real symbol equal to it must also take
    // the escape route: path, then e_ bits.
    if (it != codes_.end() && symbol != escape_) {
        for (uint8_t b : it->second)
            w.bit(b);
        return;
    }
    auto esc = codes_.find(escape_);
    if (esc == codes_.end())
        throw std::logic_error("symbol without code and no escape leaf");
    for (uint8_t b : esc->second)
        w.bit(b);
    w.put(symbol, e_);
}

void CodeTable::put_value(BitWriter& w, uint32_t value) const {
    if (raw_) {
        w.put(value, d_);
        return;
    }
    for (unsigned done = 0; done < d_; done += e_)
        put_symbol(w, chunk_of(value, done, std::min(e_, d_ - done)));
}

} // namespace vi::geomw
