; READSECT.COM - reads sectors of a CD-ROM drive through MSCDEX and dumps them in hex.
;   READSECT L: s FIRST COUNT   1508h: COUNT sectors (0 to 256) from sector FIRST on
;   READSECT L: v INDEX         1505h: the volume descriptor INDEX (0 = sector 16)
; Prints "ax=XXXX", or "ax= error=XXXX" when the call sets the carry; then the whole
; buffer (COUNT or 1 sectors of 2048 bytes, filled with FFh before the call), 32 bytes a
; line in hex. The buffer lies 64 KiB above the program, so a dump of more than 32
; sectors spans several segments. Return code 0; 2 for a wrong command line.
;
; Build: nasm -f bin -I cdrom/e2e/ -o READSECT.COM readsect.asm

%include "e2e.inc"

SECTOR_LINES    equ 2048 / 32       ; dump lines per sector
MAX_SECTORS     equ 256

main:
        call parse_drive_mode
        jc usage
        mov [drive], al
        mov [mode], ah
        call parse_number
        jc usage
        mov [first], ax
        mov [first + 2], dx
        mov word [count], 1
        cmp byte [mode], 'v'
        jne .sectors
        test dx, dx                     ; the index is a word
        jz .end
        jmp usage
.sectors:
        cmp byte [mode], 's'
        jne usage
        call parse_number
        jc usage
        test dx, dx
        jnz usage
        cmp ax, MAX_SECTORS
        ja usage
        mov [count], ax
.end:
        call parse_end
        jc usage

        mov ax, cs                      ; the buffer: 64 KiB above the program
        add ax, 1000h
        mov [buffer], ax
        call fill

        mov es, [buffer]
        xor bx, bx
        mov cl, [drive]
        xor ch, ch
        cmp byte [mode], 'v'
        je .vtoc
        mov ax, 1508h
        mov dx, [count]
        mov si, [first + 2]
        mov di, [first]
        jmp .call
.vtoc:
        mov ax, 1505h
        mov dx, [first]
.call:
        int 2Fh
        push cs
        pop es
        PRINT 'ax='
        call print_error_if_carry
        jc .dump
        call print_hex16
        call newline
.dump:
        call lines
        jcxz .done
        mov es, [buffer]
        call dump
.done:
        mov al, 0
        jmp exit

usage:
        PRINT {'usage: READSECT L: s FIRST COUNT | v INDEX', CR, LF}
        mov al, 2
        jmp exit

; lines - the buffer's length in dump lines
;   Out: CX
lines:
        push ax
        push dx
        mov ax, [count]
        mov cx, SECTOR_LINES
        mul cx
        mov cx, ax
        pop dx
        pop ax
        ret

; fill - fills the buffer with FFh
fill:
        call lines
        jcxz .done
        mov es, [buffer]
        mov al, 0FFh
.line:
        push cx
        xor di, di
        mov cx, 32
        rep stosb
        pop cx
        mov dx, es
        add dx, 2
        mov es, dx
        loop .line
        push cs
        pop es
.done:
        ret

drive:          db 0
mode:           db 0
first:          dd 0
count:          dw 0
buffer:         dw 0
