; HELLO.COM - the harness's own test program: writes through each of INT 21h 02h, 40h
; and 09h, and ends with return code 7.
;   <tail>ok|done      "<" and ">" by 02h around the command tail written by 40h; "ok"
;                      when 40h refuses handle 5 with carry and AX = 6; "|done" by 09h
;
; Build: nasm -f bin -o HELLO.COM hello.asm

        bits 16
        cpu 8086
        org 100h

start:
        mov dl, '<'
        mov ah, 02h
        int 21h
        mov cl, [80h]                   ; the command tail from the PSP
        xor ch, ch
        mov dx, 81h
        mov bx, 1
        mov ah, 40h
        int 21h
        mov dl, '>'
        mov ah, 02h
        int 21h

        mov bx, 5                       ; not an open handle
        mov cx, 1
        mov dx, start
        mov ah, 40h
        int 21h
        jnc .done
        cmp ax, 6
        jne .done
        mov dx, msgOk
        mov ah, 09h
        int 21h
.done:
        mov dx, msgDone
        mov ah, 09h
        int 21h
        mov ax, 4C07h
        int 21h

msgOk:          db 'ok$'
msgDone:        db '|done$'
