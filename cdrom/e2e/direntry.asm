; DIRENTRY.COM - prints the directory entry MSCDEX gives for a path (150Fh).
;   DIRENTRY L: c [path]    copy mode (CH = 1), one line of the answer's fields:
;     ax=XXXX xattr=XX extent=XXXXXXXX blocksize=XXXX size=XXXXXXXX date=XX*7 flags=XX
;     unit=XX gap=XX seq=XXXX namelen=XX name=NAME version=XXXX sulen=XX su=XX...
;   DIRENTRY L: r [path]    the directory record as stored (CH = 0):
;     ax=XXXX raw=XX...     (as many bytes as its first byte, the record length, says)
; The path is the rest of the command line, possibly empty. A call that sets the carry
; prints " error=XXXX" (AX). Return code 0; 2 for a wrong command line.
;
; Build: nasm -f bin -I cdrom/e2e/ -o DIRENTRY.COM direntry.asm

%include "e2e.inc"

COPY_SIZE       equ 285             ; the caller's buffer in copy mode, the larger one

; The answer in copy mode (byte offsets)
ENTRY_XATTR     equ 0
ENTRY_EXTENT    equ 1
ENTRY_BLOCK     equ 5
ENTRY_SIZE      equ 7
ENTRY_DATE      equ 11              ; 7 bytes
ENTRY_FLAGS     equ 18
ENTRY_UNIT      equ 19
ENTRY_GAP       equ 20
ENTRY_SEQUENCE  equ 21
ENTRY_NAME_LEN  equ 23
ENTRY_NAME      equ 24
ENTRY_VERSION   equ 56
ENTRY_SU_LEN    equ 58
ENTRY_SU        equ 59

main:
        call parse_drive_mode
        jc usage
        mov [drive], al
        mov byte [mode], 1
        cmp ah, 'c'
        je .path
        mov byte [mode], 0
        cmp ah, 'r'
        jne usage
.path:
        call skip_blanks                ; the path: the rest of the tail, made ASCIIZ
        mov bx, si
.end:
        cmp byte [si], CR
        je .terminate
        inc si
        jmp .end
.terminate:
        mov byte [si], 0

        mov di, entry
        mov cx, COPY_SIZE
        mov al, 0FFh
        rep stosb
        mov ax, 150Fh
        mov cl, [drive]
        mov ch, [mode]
        mov si, ds
        mov di, entry
        int 2Fh
        PRINT 'ax='
        call print_error_if_carry
        jc .done
        call print_hex16
        cmp byte [mode], 0
        je .raw
        call fields
        jmp .line
.raw:
        PRINT ' raw='
        mov si, entry
        mov cl, [entry]
        xor ch, ch
        call print_bytes
.line:
        call newline
.done:
        mov al, 0
        jmp exit

usage:
        PRINT {'usage: DIRENTRY L: c|r [path]', CR, LF}
        mov al, 2
        jmp exit

; fields - prints the fields of the copy-mode answer
fields:
        PRINT ' xattr='
        mov al, [entry + ENTRY_XATTR]
        call print_hex8
        PRINT ' extent='
        mov ax, [entry + ENTRY_EXTENT]
        mov dx, [entry + ENTRY_EXTENT + 2]
        call print_hex32
        PRINT ' blocksize='
        mov ax, [entry + ENTRY_BLOCK]
        call print_hex16
        PRINT ' size='
        mov ax, [entry + ENTRY_SIZE]
        mov dx, [entry + ENTRY_SIZE + 2]
        call print_hex32
        PRINT ' date='
        mov si, entry + ENTRY_DATE
        mov cx, 7
        call print_bytes
        PRINT ' flags='
        mov al, [entry + ENTRY_FLAGS]
        call print_hex8
        PRINT ' unit='
        mov al, [entry + ENTRY_UNIT]
        call print_hex8
        PRINT ' gap='
        mov al, [entry + ENTRY_GAP]
        call print_hex8
        PRINT ' seq='
        mov ax, [entry + ENTRY_SEQUENCE]
        call print_hex16
        PRINT ' namelen='
        mov al, [entry + ENTRY_NAME_LEN]
        call print_hex8
        PRINT ' name='
        mov si, entry + ENTRY_NAME
        mov cl, al
        xor ch, ch
        call print_asciz
        PRINT ' version='
        mov ax, [entry + ENTRY_VERSION]
        call print_hex16
        PRINT ' sulen='
        mov al, [entry + ENTRY_SU_LEN]
        call print_hex8
        PRINT ' su='
        mov si, entry + ENTRY_SU
        mov cl, al
        xor ch, ch
        call print_bytes
        ret

; print_bytes - writes CX bytes from DS:SI in hex, no separator
print_bytes:
        jcxz .done
.byte:
        lodsb
        call print_hex8
        loop .byte
.done:
        ret

drive:          db 0
mode:           db 0
entry:          times COPY_SIZE db 0
