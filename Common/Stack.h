// Stack — a linked stack of pixel positions.
#ifndef ZAR_STACK_H
#define ZAR_STACK_H
#endif
