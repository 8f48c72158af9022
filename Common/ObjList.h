// ObjList — doubly linked list of separately allocated elements (the brush's
// dab points). The header keeps head, tail, the current node and the count;
// every node and element is tracked with the kernel while it lives.
#ifndef ZAR_OBJLIST_H
#define ZAR_OBJLIST_H

#include <new>
#include "Zarcore.h"

template <typename T> struct ObjList {
    struct Node {
        Node *previous;
        Node *next;
        T *element;
    };
    Node *head = nullptr;
    Node *tail = nullptr;
    Node *current = nullptr;
    int count = 0;

    ~ObjList() { Clear(); }

    // Appends a new element at the tail; null when memory runs out.
    T *Push()
    {
        T *element = new (std::nothrow) T();
        if (!element) return nullptr;
        Node *node = new (std::nothrow) Node{tail, nullptr, element};
        if (!node) {
            delete element;
            return nullptr;
        }
        CoreTrackObject(CORE_KIND_OBJECT, element, ZAR_HERE);
        CoreTrackObject(CORE_KIND_OBJECT, node, ZAR_HERE);
        if (tail) tail->next = node; else head = node;
        tail = node;
        ++count;
        return element;
    }

    T *First() const { return head ? head->element : nullptr; }
    bool Empty() const { return head == nullptr; }

    // Unlinks the node of element (looked up from the head by identity) and
    // frees node and element.
    void Remove(T *element)
    {
        Node *node = head;
        while (node && node->element != element) node = node->next;
        if (!node) return;
        if (current == node) current = node->next ? node->next : node->previous;
        if (node->previous) node->previous->next = node->next; else head = node->next;
        if (node->next) node->next->previous = node->previous; else tail = node->previous;
        --count;
        CoreUntrackObject(CORE_KIND_OBJECT, node->element, ZAR_HERE);
        CoreUntrackObject(CORE_KIND_OBJECT, node, ZAR_HERE);
        delete node->element;
        delete node;
    }

    void Clear()
    {
        while (head) Remove(head->element);
    }
};

#endif
