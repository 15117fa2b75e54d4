/* The engine's C ABI: flat token records in pre-order, and one string pool.
 *
 * A group record is followed by its contents; its `len` counts every record
 * inside it, nested ones included. Identifier and literal records refer to
 * their text in the pool by `offset` and `len`. Span ids are the caller's:
 * output records carry input ids, 0 for the call site, or an input id with
 * CW_SPAN_CALL_SITE_AT set. The engine owns
 * the output and frees it with cw_free_output. Nothing is thrown across this
 * boundary and there is no global state: calls may run concurrently. */
#ifndef CAUSEWAY_ENGINE_H
#define CAUSEWAY_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum cw_kind { CW_GROUP = 0, CW_IDENT = 1, CW_PUNCT = 2, CW_LITERAL = 3 };
enum cw_delimiter { CW_PARENTHESIS = 0, CW_BRACE = 1, CW_BRACKET = 2, CW_NONE = 3 };
enum cw_spacing { CW_ALONE = 0, CW_JOINT = 1 };

typedef struct cw_token {
    uint8_t kind;      /* enum cw_kind */
    uint8_t delimiter; /* groups: enum cw_delimiter */
    uint8_t spacing;   /* punctuation: enum cw_spacing */
    uint8_t raw;       /* identifiers: 1 for r#ident (the pool text has no r#) */
    uint32_t ch;       /* punctuation: the character */
    uint32_t span;
    uint32_t span_open;  /* groups */
    uint32_t span_close; /* groups */
    uint32_t len;        /* groups: records inside; identifiers, literals: text bytes */
    uint32_t offset;     /* identifiers, literals: start in the pool */
} cw_token;

/* Set in an output span id: the call site located at the input span of the
 * other bits (proc_macro's `Span::call_site().located_at(span)`), for a
 * generated name that must resolve where the impl is while the compiler
 * reports at a token of the input. Input ids stay below it. */
#define CW_SPAN_CALL_SITE_AT 0x80000000u

typedef struct cw_input {
    const cw_token* tokens;
    size_t count;
    const char* pool;
    size_t pool_len;
} cw_input;

typedef struct cw_output {
    cw_token* tokens;
    size_t count;
    char* pool;
    size_t pool_len;
} cw_output;

/* What cw_derive_error returns. */
enum cw_status {
    CW_OK = 0,      /* the item expanded */
    CW_REFUSED = 1, /* the item was refused: the stream holds its compile error */
    CW_INTERNAL = 2 /* the engine failed: the stream holds a compile error saying so */
};

/* Runs the derive on one item. Always fills `out` with a token stream
 * (generated impls, or a compile error) and returns an enum cw_status, as an
 * int so that its size is fixed. */
int cw_derive_error(const cw_input* in, cw_output* out);
void cw_free_output(cw_output* out);

#ifdef __cplusplus
}
#endif

#endif
