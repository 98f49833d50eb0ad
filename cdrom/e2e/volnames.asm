; VOLNAMES.COM - prints the volume file names of a CD-ROM drive.
;   VOLNAMES L: [step]...      steps, in order (just "n" when none is given):
;     n   three lines: copyright=NAME (1502h), abstract=NAME (1503h), biblio=NAME (1504h),
;         each name as the call wrote it into 38 bytes of FFh, up to its zero byte
;     k   150Eh set: the shift-Kanji supplementary descriptor (DX = 0201h), then
;         "preference=XXXX" from a get
;     p   the same with the primary descriptor (DX = 0100h)
; A call that sets the carry adds " error=XXXX" (AX) to its line. Return code 0; 2 for a
; wrong command line.
;
; Build: nasm -f bin -I cdrom/e2e/ -o VOLNAMES.COM volnames.asm

%include "e2e.inc"

NAME_SIZE       equ 38              ; 37 characters and the zero byte

main:
        mov si, TAIL_TEXT
        call parse_drive
        jc usage
        xor ah, ah
        mov [drive], ax
        call parse_end
        jc .steps
        call names
        jmp .done
.steps:
        call parse_word
        jc .done
        cmp al, 'n'
        jne .notNames
        call names
        jmp .steps
.notNames:
        mov dx, 0201h
        cmp al, 'k'
        je .prefer
        mov dx, 0100h
        cmp al, 'p'
        jne usage
.prefer:
        call prefer
        jmp .steps
.done:
        mov al, 0
        jmp exit

usage:
        PRINT {'usage: VOLNAMES L: [n|k|p]...', CR, LF}
        mov al, 2
        jmp exit

; names - prints the three volume file names of the drive; preserves SI
names:
        push si
        mov al, 02h
        PRINT 'copyright='
        call name
        mov al, 03h
        PRINT 'abstract='
        call name
        mov al, 04h
        PRINT 'biblio='
        call name
        pop si
        ret

; name - calls function AL for the drive and prints the name it wrote, or its error
name:
        push ax
        mov di, nameBuffer
        mov cx, NAME_SIZE
        mov al, 0FFh
        rep stosb
        pop ax
        mov ah, 15h
        mov cx, [drive]
        mov bx, nameBuffer
        int 2Fh
        call print_error_if_carry
        jc .done
        mov si, nameBuffer
        mov cx, NAME_SIZE - 1
        call print_asciz
        call newline
.done:
        ret

; prefer - sets the descriptor preference DX and prints what a get answers
prefer:
        mov ax, 150Eh
        mov bx, 1
        mov cx, [drive]
        int 2Fh
        PRINT 'preference='
        call print_error_if_carry
        jc .done
        mov ax, 150Eh
        xor bx, bx
        xor dx, dx
        mov cx, [drive]
        int 2Fh
        call print_error_if_carry
        jc .done
        mov ax, dx
        call print_hex16
        call newline
.done:
        ret

drive:          dw 0
nameBuffer:     times NAME_SIZE db 0
