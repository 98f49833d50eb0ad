; AUDIO.COM - CD audio through MSCDEX device requests (1510h), one line per request.
;   AUDIO L: t              the disc's tracks: volume size, disc info, then each track
;   AUDIO L: p START COUNT  play COUNT sectors from sector START, then: audio status, Q
;                           channel, stop (pauses), audio status, Q channel, resume, Q
;                           channel, stop (pauses), stop (stops), audio status, resume
;   AUDIO L: w START COUNT  play, then audio status requests until the busy bit clears
;                           (at most 1000), then audio status and Q channel
; Lines (addresses as minute:second:frame in decimal; XXXX the request's status word):
;   volsize status=XXXX sectors=XXXXXXXX               IOCTL input 08h
;   disc status=XXXX first=NN last=NN leadout=M:S:F    IOCTL input 0Ah
;   track=NN status=XXXX start=M:S:F control=XX        IOCTL input 0Bh
;   play status=XXXX | stop status=XXXX | resume status=XXXX     84h, 85h, 88h
;   info status=XXXX paused=XXXX start=M:S:F end=M:S:F IOCTL input 0Fh
;   qchannel status=XXXX ctladr=XX track=XX index=XX rel=M:S:F abs=M:S:F   IOCTL input 0Ch
;   wait polls=NNNN                                    audio status requests sent
; A request that sets the carry prints " error=XXXX" (AX) in place of its status. Return
; code 0; 2 for a wrong command line.
;
; Build: nasm -f bin -I cdrom/e2e/ -o AUDIO.COM audio.asm

%include "e2e.inc"

; Device request header
REQ_LENGTH      equ 27
REQ_COMMAND     equ 2
REQ_STATUS      equ 3
REQ_MODE        equ 13              ; addressing mode (play)
REQ_TRANSFER    equ 14              ; IOCTL: far pointer to the control block
REQ_START       equ 14              ; play: first sector
REQ_BYTES       equ 18              ; IOCTL: bytes to transfer
REQ_SECTORS     equ 18              ; play: number of sectors

CMD_IOCTL_INPUT equ 03h
CMD_PLAY        equ 84h
CMD_STOP        equ 85h
CMD_RESUME      equ 88h

; IOCTL input control codes
IOCTL_QCHANNEL  equ 0Ch
IOCTL_VOLSIZE   equ 08h
IOCTL_DISC      equ 0Ah
IOCTL_TRACK     equ 0Bh
IOCTL_STATUS    equ 0Fh
BLOCK_SIZE      equ 13

STATUS_BUSY     equ 0200h
MAX_POLLS       equ 1000

main:
        call parse_drive_mode
        jc usage
        mov [drive], al
        mov [mode], ah
        cmp ah, 't'
        je .end
        call parse_number
        jc usage
        mov [start], ax
        mov [start + 2], dx
        call parse_number
        jc usage
        mov [sectors], ax
        mov [sectors + 2], dx
.end:
        call parse_end
        jc usage
        mov al, [mode]
        cmp al, 't'
        je .tracks
        cmp al, 'p'
        je .pause
        cmp al, 'w'
        je .wait
        jmp usage

.tracks:
        call volume_size
        call disc_info
        jc .done
        mov ax, [block + 1]                 ; AL = first track, AH = last
        mov [lastTrack], ah
.track:
        cmp al, [lastTrack]
        ja .done
        push ax
        call track_info
        pop ax
        inc al
        jmp .track

.pause:
        call play
        call audio_status
        call q_channel
        call stop
        call audio_status
        call q_channel
        call resume
        call q_channel
        call stop
        call stop
        call audio_status
        call resume
        jmp .done

.wait:
        call play
        xor cx, cx
.poll:
        cmp cx, MAX_POLLS
        jae .polled
        inc cx
        mov al, IOCTL_STATUS
        call ioctl_input
        jc .polled
        test ax, STATUS_BUSY
        jnz .poll
.polled:
        PRINT 'wait polls='
        mov ax, cx
        call print_hex16
        call newline
        call audio_status
        call q_channel
.done:
        mov al, 0
        jmp exit

usage:
        PRINT {'usage: AUDIO L: t | p START COUNT | w START COUNT', CR, LF}
        mov al, 2
        jmp exit

; request - sends the request header with command AL to the drive (1510h)
;   Out: CF clear and AX = the status word; CF set and AX = the error
request:
        mov byte [header], REQ_LENGTH
        mov [header + REQ_COMMAND], al
        mov word [header + REQ_STATUS], 0
        mov ax, 1510h
        mov bx, header
        mov cl, [drive]
        xor ch, ch
        int 2Fh
        jc .done
        mov ax, [header + REQ_STATUS]
.done:
        ret

; ioctl_input - an IOCTL input request with control code AL, the block's byte 1 from AH
;   Out: as request; the answer in block
ioctl_input:
        push cx
        push di
        push ax
        mov di, block
        mov cx, BLOCK_SIZE
        xor al, al
        rep stosb
        pop ax
        pop di
        mov [block], ax
        mov word [header + REQ_TRANSFER], block
        mov [header + REQ_TRANSFER + 2], ds
        mov word [header + REQ_BYTES], BLOCK_SIZE
        mov al, CMD_IOCTL_INPUT
        call request
        pop cx
        ret

; print_status - writes " status=XXXX" for CF clear, else " error=XXXX" and CR LF
;   Out: CF as it came in
print_status:
        jc .error
        PRINT ' status='
        call print_hex16
        clc
        ret
.error:
        call print_error_if_carry
        ret

; print_msf - writes the bytes at DS:SI (minute, second, frame) as M:S:F
print_msf:
        mov al, [si]
        call print_dec8
        PRINT ':'
        mov al, [si + 1]
        call print_dec8
        PRINT ':'
        mov al, [si + 2]
        call print_dec8
        ret

; print_red_book - writes the Red Book address at DS:SI (frame, second, minute, 0) as M:S:F
print_red_book:
        mov al, [si + 2]
        call print_dec8
        PRINT ':'
        mov al, [si + 1]
        call print_dec8
        PRINT ':'
        mov al, [si]
        call print_dec8
        ret

; The requests, each printing its line.
volume_size:
        mov al, IOCTL_VOLSIZE
        call ioctl_input
        PRINT 'volsize'
        call print_status
        jc .done
        PRINT ' sectors='
        mov ax, [block + 1]
        mov dx, [block + 3]
        call print_hex32
        call newline
.done:
        ret

disc_info:                              ; CF set when the request failed
        mov al, IOCTL_DISC
        call ioctl_input
        PRINT 'disc'
        call print_status
        jc .done
        PRINT ' first='
        mov al, [block + 1]
        call print_dec8
        PRINT ' last='
        mov al, [block + 2]
        call print_dec8
        PRINT ' leadout='
        mov si, block + 3
        call print_red_book
        call newline
        clc
.done:
        ret

track_info:                             ; AL = track number
        PRINT 'track='
        call print_dec8
        mov ah, al
        mov al, IOCTL_TRACK
        call ioctl_input
        call print_status
        jc .done
        PRINT ' start='
        mov si, block + 2
        call print_red_book
        PRINT ' control='
        mov al, [block + 6]
        call print_hex8
        call newline
.done:
        ret

play:
        mov byte [header + REQ_MODE], 0
        mov ax, [start]
        mov [header + REQ_START], ax
        mov ax, [start + 2]
        mov [header + REQ_START + 2], ax
        mov ax, [sectors]
        mov [header + REQ_SECTORS], ax
        mov ax, [sectors + 2]
        mov [header + REQ_SECTORS + 2], ax
        mov al, CMD_PLAY
        call request
        PRINT 'play'
        jmp status_line

stop:
        mov al, CMD_STOP
        call request
        PRINT 'stop'
        jmp status_line

resume:
        mov al, CMD_RESUME
        call request
        PRINT 'resume'
status_line:
        call print_status
        jc .done
        call newline
.done:
        ret

audio_status:
        mov al, IOCTL_STATUS
        call ioctl_input
        PRINT 'info'
        call print_status
        jc .done
        PRINT ' paused='
        mov ax, [block + 1]
        call print_hex16
        PRINT ' start='
        mov si, block + 3
        call print_red_book
        PRINT ' end='
        mov si, block + 7
        call print_red_book
        call newline
.done:
        ret

q_channel:
        mov al, IOCTL_QCHANNEL
        call ioctl_input
        PRINT 'qchannel'
        call print_status
        jc .done
        PRINT ' ctladr='
        mov al, [block + 1]
        call print_hex8
        PRINT ' track='
        mov al, [block + 2]
        call print_dec8
        PRINT ' index='
        mov al, [block + 3]
        call print_dec8
        PRINT ' rel='
        mov si, block + 4
        call print_msf
        PRINT ' abs='
        mov si, block + 8
        call print_msf
        call newline
.done:
        ret

drive:          db 0
mode:           db 0
lastTrack:      db 0
start:          dd 0
sectors:        dd 0
header:         times REQ_LENGTH db 0
block:          times BLOCK_SIZE db 0
