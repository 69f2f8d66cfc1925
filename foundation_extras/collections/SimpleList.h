// A singly linked list of caller-owned nodes (appending whole chains,
// splicing lists in constant time, handing out its first node) and a single
// value presented as a read-only list of one. The lists never allocate
// nodes. Joins that would close a cycle (a list appended to itself, a chain
// that loops or runs back into the list) are refused with
// InvalidOperationException and change nothing.
#pragma once

#include <utility>

#include "foundation_extras/collections/CollectionErrors.h"

namespace Quarn {

template <class T>
class ListNode;

// Enumerates a node's value and those of its successors.
template <class T>
class ListNodeEnumerator {
public:
    explicit ListNodeEnumerator(ListNode<T>* root) : root(root) {}
    bool MoveNext() {
        if (done) return false;
        next = before ? root : (next ? next->next : nullptr);
        before = false;
        if (!next) done = true;
        return next != nullptr;
    }
    // Reading it while standing on no node is an error.
    const T& Current() const {
        if (!next) throw QuarnCommon::InvalidOperationException("Enumeration has either not started or has already finished.");
        return next->value;
    }
    void Reset() {
        before = true;
        done = false;
        next = nullptr;
    }
    void Dispose() {
        next = nullptr;
        done = true;
    }

private:
    ListNode<T>* root;
    ListNode<T>* next = nullptr;
    bool before = true;
    bool done = false;
};

template <class T>
class ListNode {
public:
    ListNode() = default;
    ListNode(T value_, ListNode* next_) : value(std::move(value_)), next(next_) {}
    ListNodeEnumerator<T> GetEnumerator() { return ListNodeEnumerator<T>(this); }

    T value{};
    ListNode* next = nullptr;
};

template <class T>
class SimpleList {
public:
    ListNode<T>* First() const { return first; }
    ListNode<T>* Last() const { return last; }
    int Count() const { return count; }

    // Appends the node and every node chained after it, linked in place.
    void AddNode(ListNode<T>* node) {
        if (!node) return;
        // The chain must end, and must not reach this list's last node
        // (linking it would close a loop); Floyd's walk finds both.
        int length = 0;
        for (ListNode<T>*slow = node, *fast = node; fast; ++length) {
            if (fast == last) throw QuarnCommon::InvalidOperationException("SimpleList.AddNode: the node is already in the list");
            fast = fast->next;
            if (length % 2 == 1) {
                slow = slow->next;
                if (fast && fast == slow) throw QuarnCommon::InvalidOperationException("SimpleList.AddNode: the chain of nodes loops");
            }
        }
        if (last) {
            last->next = node;
        } else {
            first = node;
        }
        for (ListNode<T>* n = node; n; n = n->next) {
            last = n;
            ++count;
        }
    }

    // Moves every node of list2 to the end of list1; list2 ends empty.
    static void AddList(SimpleList& list1, SimpleList& list2) {
        if (&list1 == &list2) throw QuarnCommon::InvalidOperationException("SimpleList.AddList: a list cannot be appended to itself");
        if (list1.last) {
            list1.last->next = list2.first;
            if (list2.count > 0) list1.last = list2.last;
        } else {
            list1.first = list2.first;
            list1.last = list2.last;
        }
        list1.count += list2.count;
        list2.first = nullptr;
        list2.last = nullptr;
        list2.count = 0;
    }

    // The old first node, still linked to its successor; none when empty.
    ListNode<T>* RemoveFirst() {
        if (!first) return nullptr;
        ListNode<T>* n = first;
        first = n->next;
        --count;
        if (count == 0) {
            first = nullptr;
            last = nullptr;
        }
        return n;
    }

    ListNodeEnumerator<T> GetEnumerator() { return ListNodeEnumerator<T>(first); }

private:
    ListNode<T>* first = nullptr;
    ListNode<T>* last = nullptr;
    int count = 0;
};

template <class T>
class OneEnumerator {
public:
    explicit OneEnumerator(T value_) : value(std::move(value_)) {}
    bool MoveNext() {
        if (taken || notZero) return false;
        taken = true;
        return true;
    }
    // The default value once disposed.
    T Current() const { return notZero ? T{} : value; }
    void Reset() {
        notZero = false;
        taken = false;
    }
    void Dispose() { notZero = true; }

private:
    T value;
    bool notZero = false;
    bool taken = false;
};

template <class T>
class OneReadOnlyList {
public:
    explicit OneReadOnlyList(T value_) : value(std::move(value_)) {}
    int Count() const { return 1; }
    const T& operator[](int index) const {
        if (index != 0) throw std::out_of_range("Index was outside the bounds of the array.");
        return value;
    }
    OneEnumerator<T> GetEnumerator() const { return OneEnumerator<T>(value); }

    T value;
};

}  // namespace Quarn
